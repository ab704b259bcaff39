"""Adds the licences of the shared libraries that auditwheel grafted into a wheel.

usage: add_library_licences.py RAW_WHEEL REPAIRED_WHEEL OUT_DIR

Each grafted library is traced back to the file the unrepaired extension loads on this machine,
and from there to the Debian package that installed it; that package's copyright file goes into
the wheel's .dist-info/licenses/libraries/ and is listed in METADATA. A grafted library whose
package cannot be found stops the build: the wheel must not ship code without its licence.
"""

import re
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

GRAFT_HASH = re.compile(r"-[0-9a-f]{8}(?=\.so)")


def loaded_libraries(raw_wheel: Path, folder: Path) -> dict[str, Path]:
    """Maps each library name the raw extension loads (as ldd resolves it) to its real path."""
    with zipfile.ZipFile(raw_wheel) as wheel:
        [module] = [n for n in wheel.namelist() if n.endswith(".so")]
        wheel.extract(module, folder)
    out = subprocess.run(["ldd", str(folder / module)], check=True, capture_output=True, text=True).stdout
    found = {}
    for line in out.splitlines():
        match = re.match(r"\s*(\S+) => (/\S+)", line)
        if match:
            found[match.group(1)] = Path(match.group(2)).resolve()
    return found


def debian_package(path: Path) -> str:
    # With merged /usr, dpkg may have registered the library under /lib rather than /usr/lib.
    candidates = [path]
    if path.parts[1] == "usr":
        candidates.append(Path("/", *path.parts[2:]))
    for candidate in candidates:
        result = subprocess.run(["dpkg", "-S", str(candidate)], capture_output=True, text=True)
        if result.returncode == 0:
            return result.stdout.split(":")[0]
    sys.exit(f"no Debian package owns {path}; cannot ship its licence")


def main() -> None:
    raw_wheel, repaired_wheel, out_dir = Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3])
    with tempfile.TemporaryDirectory() as tmp:
        tmp_path = Path(tmp)
        loaded = loaded_libraries(raw_wheel, tmp_path / "raw")
        real_names = {path.name: path for path in loaded.values()}
        subprocess.run([sys.executable, "-m", "wheel", "unpack", "-d", str(tmp_path / "unpacked"),
                        str(repaired_wheel)], check=True)
        [root] = (tmp_path / "unpacked").iterdir()
        [dist_info] = root.glob("*.dist-info")
        grafted = sorted(p.name for p in root.glob("*.libs/*.so*"))
        packages = {}
        for name in grafted:
            original = GRAFT_HASH.sub("", name)
            source = loaded.get(original) or real_names.get(original)
            if source is None:
                sys.exit(f"cannot tell which library {name} was grafted from")
            packages[debian_package(source)] = name
        licence_dir = dist_info / "licenses" / "libraries"
        licence_dir.mkdir(parents=True, exist_ok=True)
        metadata = dist_info / "METADATA"
        lines = metadata.read_text().split("\n")
        header_end = lines.index("")
        added = []
        for package in sorted(packages):
            target = licence_dir / f"{package}.copyright"
            target.write_bytes(Path(f"/usr/share/doc/{package}/copyright").read_bytes())
            added.append(f"License-File: libraries/{target.name}")
        metadata.write_text("\n".join(lines[:header_end] + added + lines[header_end:]))
        out_dir.mkdir(parents=True, exist_ok=True)
        subprocess.run([sys.executable, "-m", "wheel", "pack", "-d", str(out_dir), str(root)], check=True)
        for package, name in sorted(packages.items()):
            print(f"licence of {name}: Debian package {package}")


if __name__ == "__main__":
    main()
