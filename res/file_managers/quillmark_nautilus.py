# The Nautilus item that opens Quillmark on a folder: on a folder, and on the
# empty background of the folder shown. Nautilus loads it through its Python
# bindings (python3-nautilus), from share/nautilus-python/extensions.
import subprocess

import gi

try:
    gi.require_version("Nautilus", "4.0")
except ValueError:
    gi.require_version("Nautilus", "3.0")
from gi.repository import GObject, Nautilus  # noqa: E402

LABEL = "用 Quillmark 批量改名"
TIP = "在 Quillmark 中打开这个文件夹"


def _local_path(file_info):
    location = file_info.get_location()
    return location.get_path() if location is not None else None


def _open(_item, path):
    # Its own process, so that Nautilus goes on while the window is open.
    subprocess.Popen(["quillmark", "--", path], start_new_session=True)


def _item(name, path):
    item = Nautilus.MenuItem(name=name, label=LABEL, tip=TIP, icon="quillmark")
    item.connect("activate", _open, path)
    return item


class QuillmarkMenuProvider(GObject.GObject, Nautilus.MenuProvider):
    # Nautilus 43 and later call these with the files alone; earlier versions
    # pass the window first.
    def get_file_items(self, *arguments):
        files = arguments[-1]
        if len(files) != 1 or not files[0].is_directory():
            return []
        path = _local_path(files[0])
        return [_item("Quillmark::RenameFolder", path)] if path else []

    def get_background_items(self, *arguments):
        path = _local_path(arguments[-1])
        return [_item("Quillmark::RenameHere", path)] if path else []
