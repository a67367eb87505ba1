#!/usr/bin/python3
# Checks that each way a desktop starts the window program on a folder starts it with
# that folder as its one argument: the desktop entry, Dolphin's service menu, Nemo's
# actions and the Nautilus extension (loaded through the real Python bindings).
#   check_desktop_launchers.py SHARE FOLDER STAND_IN RECORD
# SHARE is the installed share folder, FOLDER a folder to start the program on,
# STAND_IN a folder with a stand-in quillmark that writes its arguments, one a line,
# to RECORD. Debian's own Python runs it, which the bindings of GLib and Nautilus
# are installed for. Every difference is printed; the status is 1 when there is any.
import os, shlex, subprocess, sys, time
import gi
from gi.repository import GLib

share, folder, stand_in, record = sys.argv[1:]
errors = []
env = dict(os.environ, PATH=stand_in + ":" + os.environ["PATH"], QUILLMARK_ARGUMENTS=record)

def ran(what, expected):
    for _ in range(100):
        if os.path.exists(record):
            break
        time.sleep(0.05)
    got = open(record, encoding="utf-8", errors="surrogateescape").read().split("\n")[:-1] if os.path.exists(record) else None
    if got != expected:
        errors.append(f"{what} starts quillmark with {got!r}, not {expected!r}")
    if os.path.exists(record):
        os.remove(record)

def run_exec(what, exec_line, codes, expected=("--", folder)):
    # Field codes replaced as the file manager replaces them: each path one word.
    words = [codes.get(word, word) for word in shlex.split(exec_line)]
    subprocess.run(words, env=env, check=False)
    ran(what, list(expected))

def key_file(path, group):
    keys = GLib.KeyFile()
    try:
        keys.load_from_file(path, GLib.KeyFileFlags.NONE)
    except GLib.Error as e:
        errors.append(f"{path}: {e.message}")
        return None
    if keys.get_start_group() != group:
        errors.append(f"{path}: the first group is not [{group}]")
    return keys

# The desktop entry, as "Open with" starts it on a folder.
entry = key_file(f"{share}/applications/quillmark.desktop", "Desktop Entry")
if entry:
    run_exec("the desktop entry", entry.get_string("Desktop Entry", "Exec"), {"%f": folder}, [folder])

# Dolphin: a %f action of the service menu, for folders.
menu = key_file(f"{share}/kio/servicemenus/quillmark.desktop", "Desktop Entry")
if menu:
    if menu.get_string("Desktop Entry", "MimeType") != "inode/directory;":
        errors.append("the Dolphin service menu is not for folders")
    for action in menu.get_string_list("Desktop Entry", "Actions"):
        run_exec("the Dolphin item", menu.get_string(f"Desktop Action {action}", "Exec"), {"%f": folder})

# Nemo: on one selected folder (%F), and on the background of the folder shown (%P).
# Nemo quotes each path it puts in.
for name, selection, code in (("quillmark.nemo_action", "s", "%F"), ("quillmark-here.nemo_action", "none", "%P")):
    action = key_file(f"{share}/nemo/actions/{name}", "Nemo Action")
    if not action:
        continue
    for key in ("Name", "Exec", "Icon-Name", "Selection", "Extensions"):
        try:
            action.get_string("Nemo Action", key)
        except GLib.Error:
            errors.append(f"{name} has no {key}")
    if action.get_string("Nemo Action", "Selection") != selection:
        errors.append(f"{name}: Selection is not {selection}")
    if selection == "s" and action.get_string_list("Nemo Action", "Extensions") != ["dir"]:
        errors.append(f"{name} is not for folders alone")
    run_exec(f"the Nemo action {name}", action.get_string("Nemo Action", "Exec").replace(code, shlex.quote(folder)), {})

# Nautilus: the extension loaded through the real Python bindings, asked for its
# items as Nautilus asks, and the item activated as a click activates it.
gi.require_version("Nautilus", "4.0")
from gi.repository import Gio, Nautilus
import importlib.util
extension_file = importlib.util.spec_from_file_location("quillmark_extension", f"{share}/nautilus-python/extensions/quillmark.py")
extension = importlib.util.module_from_spec(extension_file)
os.environ.update(PATH=env["PATH"], QUILLMARK_ARGUMENTS=record)
extension_file.loader.exec_module(extension)
providers = [c for c in vars(extension).values() if isinstance(c, type) and issubclass(c, Nautilus.MenuProvider)]
if len(providers) != 1:
    errors.append(f"the Nautilus extension has {len(providers)} menu providers")
else:
    class Info:  # what Nautilus hands over for an entry
        def __init__(self, path):
            self.path = path
        def get_location(self):
            return Gio.File.new_for_path(self.path)
        def is_directory(self):
            return os.path.isdir(self.path)
    provider = providers[0]()
    cases = (("a folder", provider.get_file_items([Info(folder)]), 1),
             ("a file", provider.get_file_items([Info(f"{folder}/a file.txt")]), 0),
             ("two folders", provider.get_file_items([Info(folder), Info(folder)]), 0),
             ("the background", provider.get_background_items(Info(folder)), 1))
    for what, items, count in cases:
        if len(items) != count:
            errors.append(f"Nautilus gets {len(items)} items for {what}, not {count}")
        for item in items:
            if not isinstance(item, Nautilus.MenuItem) or item.props.icon != "quillmark":
                errors.append(f"the Nautilus item for {what} is not a menu item with the program's icon")
            item.activate()
            ran(f"the Nautilus item for {what}", ["--", folder])
for e in errors:
    print("  " + e, file=sys.stderr)
sys.exit(1 if errors else 0)
