#!/usr/bin/env python3
"""Writes src/color/colormap_data.cpp: the built-in colormap tables and palettes.

The continuous tables are the published colormaps of matplotlib, colorcet (the cet_ names) and
cmocean (the cmo_ names), each sampled at 256 evenly spaced points with every channel rounded
to a byte (half away from zero). The six Glasbey palettes come from colorcet; the small
qualitative palettes are listed below. Run it after `pip install matplotlib colorcet cmocean`;
the normal build only compiles its output.
"""

from __future__ import annotations

import argparse
import pathlib

import numpy as np

CATEGORIES = ["perceptually_uniform", "sequential", "diverging", "cyclic", "miscellaneous"]

COLORMAPS = {
    "perceptually_uniform": "cividis inferno magma plasma viridis",
    "sequential": (
        "Blues BuGn BuPu GnBu Grays Greens Greys OrRd Oranges PuBu PuBuGn PuRd Purples RdPu Reds "
        "Wistia YlGn YlGnBu YlOrBr YlOrRd afmhot autumn binary bone cet_bgy cet_bgyw cet_blues "
        "cet_bmw cet_bmy cet_dimgray cet_fire cet_gouldian cet_gray cet_kb cet_kbc cet_kbgyw cet_kg "
        "cet_kgy cet_kr cmo_algae cmo_amp cmo_deep cmo_dense cmo_gray cmo_haline cmo_ice cmo_matter "
        "cmo_oxy cmo_rain cmo_solar cmo_speed cmo_tempo cmo_thermal cmo_turbid cool copper gist_gray "
        "gist_grey gist_heat gist_yarg gist_yerg gray grays grey hot pink spring summer winter"
    ),
    "diverging": (
        "BrBG PRGn PiYG PuOr RdBu RdGy RdYlBu RdYlGn Spectral berlin bwr cet_bjy cet_bkr cet_bky "
        "cet_bwy cet_coolwarm cet_cwr cet_gwv cmo_balance cmo_curl cmo_delta cmo_diff cmo_tarn "
        "coolwarm managua seismic vanimo"
    ),
    "cyclic": "cet_colorwheel cet_isolum cmo_phase hsv twilight twilight_shifted",
    "miscellaneous": (
        "CMRmap brg cet_rainbow cet_rainbow4 cmo_topo cubehelix flag gist_earth gist_ncar "
        "gist_rainbow gist_stern gnuplot gnuplot2 jet nipy_spectral ocean prism rainbow terrain turbo"
    ),
}

# Names that are spellings of another name's table.
ALIASES = {
    "Grays": "Greys",
    "grays": "Greys",
    "gist_grey": "gist_gray",
    "gist_yerg": "gist_yarg",
    "grey": "gray",
}

SMALL_PALETTES = {
    "Accent": "7fc97f beaed4 fdc086 ffff99 386cb0 f0027f bf5b17 666666",
    "Dark2": "1b9e77 d95f02 7570b3 e7298a 66a61e e6ab02 a6761d 666666",
    "Paired": "a6cee3 1f78b4 b2df8a 33a02c fb9a99 e31a1c fdbf6f ff7f00 cab2d6 6a3d9a ffff99 b15928",
    "Pastel1": "fbb4ae b3cde3 ccebc5 decbe4 fed9a6 ffffcc e5d8bd fddaec f2f2f2",
    "Pastel2": "b3e2cd fdcdac cbd5e8 f4cae4 e6f5c9 fff2ae f1e2cc cccccc",
    "Set1": "e41a1c 377eb8 4daf4a 984ea3 ff7f00 ffff33 a65628 f781bf 999999",
    "Set2": "66c2a5 fc8d62 8da0cb e78ac3 a6d854 ffd92f e5c494 b3b3b3",
    "Set3": "8dd3c7 ffffb3 bebada fb8072 80b1d3 fdb462 b3de69 fccde5 d9d9d9 bc80bd ccebc5 ffed6f",
    "okabe_ito": "000000 e69f00 56b4e9 009e73 f0e442 0072b2 d55e00 cc79a7",
    "sns_bright": "023eff ff7c00 1ac938 e8000b 8b2be2 9f4800 f14cc1 a3a3a3 ffc400 00d7ff",
    "sns_colorblind": "0173b2 de8f05 029e73 d55e00 cc78bc ca9161 fbafe4 949494 ece133 56b4e9",
    "sns_dark": "001c7f b1400d 12711c 8c0800 591e71 592f0d a23582 3c3c3c b8850a 006374",
    "sns_deep": "4c72b0 dd8452 55a868 c44e52 8172b3 937860 da8bc3 8c8c8c ccb974 64b5cd",
    "sns_muted": "4878d0 ee854a 6acc64 d65f5f 956cb4 8c613c dc7ec0 797979 d5bb67 82c6e2",
    "sns_pastel": "a1c9f4 ffb482 8de5a1 ff9f9b d0bbff debb9b fab0e4 cfcfcf fffea3 b9f2f0",
    "tab10": "1f77b4 ff7f0e 2ca02c d62728 9467bd 8c564b e377c2 7f7f7f bcbd22 17becf",
    "tab20": (
        "1f77b4 aec7e8 ff7f0e ffbb78 2ca02c 98df8a d62728 ff9896 9467bd c5b0d5 8c564b c49c94 "
        "e377c2 f7b6d2 7f7f7f c7c7c7 bcbd22 dbdb8d 17becf 9edae5"
    ),
    "tab20b": (
        "393b79 5254a3 6b6ecf 9c9ede 637939 8ca252 b5cf6b cedb9c 8c6d31 bd9e39 e7ba52 e7cb94 "
        "843c39 ad494a d6616b e7969c 7b4173 a55194 ce6dbd de9ed6"
    ),
    "tab20c": (
        "3182bd 6baed6 9ecae1 c6dbef e6550d fd8d3c fdae6b fdd0a2 31a354 74c476 a1d99b c7e9c0 "
        "756bb1 9e9ac8 bcbddc dadaeb 636363 969696 bdbdbd d9d9d9"
    ),
}

GLASBEY = ["glasbey", "glasbey_cool", "glasbey_dark", "glasbey_hv", "glasbey_light", "glasbey_warm"]

HEX_PER_LINE = 96  # 16 entries of 3 bytes


def to_bytes(rgb: np.ndarray) -> bytes:
    """Float channels in [0, 1] to bytes, rounding half away from zero."""
    values = np.floor(np.clip(rgb, 0.0, 1.0) * 255.0 + 0.5).astype(np.uint8)
    return values.tobytes()


def published_colormap(name: str):
    if name.startswith("cet_"):
        import colorcet

        return colorcet.cm[name[4:]]
    if name.startswith("cmo_"):
        import cmocean

        return getattr(cmocean.cm, name[4:])
    import matplotlib

    return matplotlib.colormaps[name]


def sample_table(name: str) -> bytes:
    rgba = np.asarray(published_colormap(name)(np.linspace(0.0, 1.0, 256)), dtype=np.float64)
    return to_bytes(rgba[:, :3])


def hex_palette(entries: list[str]) -> bytes:
    return b"".join(bytes.fromhex(e.lstrip("#")) for e in entries)


def published_palette(entries: list) -> bytes:
    """colorcet publishes most palettes as hex strings, glasbey_hv as float triples."""
    if isinstance(entries[0], str):
        return hex_palette(entries)
    return to_bytes(np.asarray(entries, dtype=np.float64))


def hex_lines(data: bytes, indent: str) -> str:
    text = data.hex()
    return "\n".join(
        f'{indent}"{text[i:i + HEX_PER_LINE]}"' for i in range(0, len(text), HEX_PER_LINE)
    )


def cpp_string(text: str) -> str:
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def build() -> str:
    import cmocean
    import colorcet
    import matplotlib

    category_of = {n: c for c in CATEGORIES for n in COLORMAPS[c].split()}
    names = sorted(category_of, key=lambda n: n.encode())

    tables: list[tuple[str, bytes]] = []
    table_of: dict[str, int] = {}
    for name in names:
        if name in ALIASES:
            continue
        table_of[name] = len(tables)
        tables.append((name, sample_table(name)))
    for alias, target in ALIASES.items():
        table_of[alias] = table_of[target]
        # Where the publisher knows the alias too, it must be the very same colormap.
        try:
            assert sample_table(alias) == tables[table_of[target]][1], alias
        except KeyError:
            pass
    assert len(names) == 127 and len(tables) == 122, (len(names), len(tables))

    palettes = {n: hex_palette(c.split()) for n, c in SMALL_PALETTES.items()}
    for g in GLASBEY:
        palettes["cet_" + g] = published_palette(getattr(colorcet, g))
        assert len(palettes["cet_" + g]) == 256 * 3, g
    palette_names = sorted(palettes, key=lambda n: n.encode())
    assert len(palette_names) == 25

    out = [
        "// Generated by tools/gen_colormaps.py; do not edit. Sources: matplotlib "
        f"{matplotlib_version(matplotlib)}, colorcet {colorcet.__version__}, cmocean "
        f"{cmocean.__version__}.",
        '#include "color/colormap_data.hpp"',
        "",
        "namespace veltrano::color::data {",
        "",
        "namespace {",
        "",
        "// Each table is 256 RGB entries written as hexadecimal digits, 16 entries per line.",
        "constexpr char kTableHex[] =",
    ]
    for name, data in tables:
        out.append(f"    // {name}")
        out.append(hex_lines(data, "    "))
    out[-1] += ";"
    out += ["", "constexpr char kPaletteHex[] ="]
    for name in palette_names:
        out.append(f"    // {name}")
        out.append(hex_lines(palettes[name], "    "))
    out[-1] += ";"
    out += [
        "",
        f"constexpr auto kTables = decode_hex<{len(tables) * 768}>(kTableHex);",
        f"constexpr auto kPaletteColors = decode_hex<{sum(len(p) for p in palettes.values())}>(kPaletteHex);",
        "",
        "}  // namespace",
        "",
        "std::span<const uint8_t> table_blob() { return kTables; }",
        "std::span<const uint8_t> palette_blob() { return kPaletteColors; }",
        "",
        "const std::array<ColormapRecord, kColormapCount> kColormaps = {{",
    ]
    for name in names:
        cat = category_of[name]
        out.append(
            f"    {{{cpp_string(name)}, {table_of[name] * 768}, Category::{camel(cat)}}},"
        )
    out += ["}};", "", "const std::array<PaletteRecord, kPaletteCount> kPalettes = {{"]
    offset = 0
    for name in palette_names:
        count = len(palettes[name]) // 3
        out.append(f"    {{{cpp_string(name)}, {offset}, {count}}},")
        offset += len(palettes[name])
    out += ["}};", "", "}  // namespace veltrano::color::data", ""]
    return "\n".join(out)


def matplotlib_version(matplotlib) -> str:
    return matplotlib.__version__


def camel(category: str) -> str:
    return "".join(part.capitalize() for part in category.split("_"))


def main() -> None:
    root = pathlib.Path(__file__).resolve().parent.parent
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output", type=pathlib.Path, default=root / "src/color/colormap_data.cpp")
    args = parser.parse_args()
    args.output.write_text(build())


if __name__ == "__main__":
    main()
