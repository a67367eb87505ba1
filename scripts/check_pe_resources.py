#!/usr/bin/env python3
# Checks the resources that scripts/test-resources extracted from a Windows program
# (wrestool): the version block, the string table, the icon and the manifest.
#   check_pe_resources.py EXTRACTED VERSION ARCH ICO COMPANY INTERNAL
# EXTRACTED holds version.bin, strings.bin, group.bin, icon.bin and manifest.xml;
# ARCH is the processor architecture the manifest must name for the common controls,
# ICO the icon file whose image the program must carry, COMPANY and INTERNAL the
# company name and the internal file name of the version block. Every difference is
# printed; the status is 1 when there is any.
import struct, sys
import xml.etree.ElementTree as ET

out, version, arch, ico_path, company, internal = sys.argv[1:]
errors = []

def check(label, actual, expected):
    if actual != expected:
        errors.append(f"{label}: expected {expected!r}, got {actual!r}")

def read(name):
    with open(f"{out}/{name}", "rb") as f:
        return f.read()

# Version block: nodes of length, value length, type, key, value, children, each
# aligned on 4 bytes from the start of the resource.
def align4(n):
    return (n + 3) & ~3

def parse_node(data, off):
    length, value_len, kind = struct.unpack_from("<HHH", data, off)
    end = off + length
    p = off + 6
    k = p
    while data[k:k + 2] != b"\0\0":
        k += 2
    key = data[p:k].decode("utf-16-le")
    p = align4(k + 2)
    if kind == 1:  # text: read up to its terminating zero
        v = p
        while v < end and data[v:v + 2] != b"\0\0":
            v += 2
        value = data[p:v].decode("utf-16-le") if value_len else None
        p = align4(p + value_len * 2)
    else:
        value = data[p:p + value_len]
        p = align4(p + value_len)
    children = []
    while p < end:
        child, p = parse_node(data, p)
        children.append(child)
        p = align4(p)
    return (key, kind, value, children), end

parts = [int(x) for x in version.split(".")] + [0, 0, 0]
ms, ls = (parts[0] << 16) | parts[1], (parts[2] << 16) | parts[3]
dotted = ".".join(str(x) for x in parts[:4])
(key, _, fixed, children), _ = parse_node(read("version.bin"), 0)
check("version root key", key, "VS_VERSION_INFO")
names = ("signature", "struct version", "file version MS", "file version LS",
         "product version MS", "product version LS", "flags mask", "flags", "OS",
         "file type", "file subtype", "date MS", "date LS")
expected_fixed = (0xFEEF04BD, 0x10000, ms, ls, ms, ls, 0x3F, 0, 0x40004, 1, 0, 0, 0)
for name, actual, expected in zip(names, struct.unpack("<13I", fixed), expected_fixed):
    check(f"fixed info {name}", hex(actual), hex(expected))
blocks = {c[0]: c for c in children}
check("version blocks", sorted(blocks), ["StringFileInfo", "VarFileInfo"])
tables = blocks.get("StringFileInfo", ("", 0, None, []))[3]
check("string tables", [t[0] for t in tables], ["080404b0"])
strings = [(s[0], s[2]) for s in (tables[0][3] if tables else [])]
check("version strings", strings, [
    ("CompanyName", company),
    ("FileDescription", "Quillmark"),
    ("FileVersion", dotted),
    ("InternalName", internal),
    ("LegalCopyright", "版权所有 (C) 2026 Brightfold"),
    ("OriginalFilename", internal),
    ("ProductName", "Quillmark"),
    ("ProductVersion", dotted),
])
var = blocks.get("VarFileInfo", ("", 0, None, []))[3]
check("translation", [(v[0], v[2]) for v in var],
      [("Translation", struct.pack("<HH", 0x0804, 1200))])

# String table block 7 holds the strings 96 to 111; 101 is the only one in use.
data, p, block = read("strings.bin"), 0, []
for _ in range(16):
    (n,) = struct.unpack_from("<H", data, p)
    block.append(data[p + 2:p + 2 + 2 * n].decode("utf-16-le"))
    p += 2 + 2 * n
check("string 101", block[5], "关于 Quillmark(&A)...")
check("other strings of block 7", [s for i, s in enumerate(block) if i != 5], [""] * 15)

# Icon group 128: one 48x48 32-bit image, the very image of res/quillmark.ico.
group = read("group.bin")
check("icon group header", struct.unpack_from("<HHH", group, 0), (0, 1, 1))
w, h, colours, _, planes, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6)
check("icon group entry", (w, h, colours, planes, bits, icon_id), (48, 48, 0, 1, 32, 1))
with open(ico_path, "rb") as f:
    ico = f.read()
ico_size, ico_offset = struct.unpack_from("<II", ico, 6 + 8)
image = read("icon.bin")
check("icon image size", len(image), size)
check("icon image equals res/quillmark.ico", image == ico[ico_offset:ico_offset + ico_size], True)

# Manifest.
v1, v3 = "{urn:schemas-microsoft-com:asm.v1}", "{urn:schemas-microsoft-com:asm.v3}"
ws = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
try:
    manifest = ET.fromstring(read("manifest.xml"))
except ET.ParseError as e:
    errors.append(f"manifest is not well-formed XML: {e}")
else:
    deps = manifest.findall(f"{v1}dependency/{v1}dependentAssembly/{v1}assemblyIdentity")
    check("manifest dependencies", [d.attrib for d in deps], [{
        "type": "win32", "name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
        "processorArchitecture": arch, "publicKeyToken": "6595b64144ccf1df", "language": "*"}])
    levels = manifest.findall(f"{v3}trustInfo/{v3}security/{v3}requestedPrivileges/{v3}requestedExecutionLevel")
    check("manifest execution level", [l.attrib for l in levels],
          [{"level": "asInvoker", "uiAccess": "false"}])
    dpi = manifest.findall(f"{v3}application/{v3}windowsSettings/{ws}dpiAware")
    check("manifest dpiAware", [d.text for d in dpi], ["true"])

for e in errors:
    print("  " + e, file=sys.stderr)
sys.exit(1 if errors else 0)
