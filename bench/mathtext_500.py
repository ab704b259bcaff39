"""mathtext_500: measure_math of 500 assorted formulas, against matplotlib's mathtext parser
laying out the same formulas.

Run with the built module on PYTHONPATH: python bench/run.py mathtext_500
Only formulas that matplotlib's parser accepts take part. matplotlib memoises recent formulas,
so its cache is emptied before every round: both sides lay every formula out afresh.
"""

import os
import random

import _veltrano_core as core

SIZE = 12.0
TEMPLATES = [
    r"$x^{{{a}}}_{{{b}}} + y_{{{b}}}^2$",
    r"$\frac{{{a}+1}}{{{b}-1}}$",
    r"$\sqrt{{{a}^2+{b}^2}}$",
    r"$\sqrt[3]{{{a}}}$",
    r"$\sum_{{i=0}}^{{{a}}} {b}_i$",
    r"$\int_0^{{\infty}} e^{{-{a} t}}\,dt$",
    r"$\alpha_{{{a}}} \leq \beta^{{{b}}} \cdot \gamma$",
    r"$\mathbb{{R}}^{{{a}}} \times \mathcal{{L}}_{{{b}}}$",
    r"$\left( \frac{{{a}}}{{{b}}} \right)^2$",
    r"$\hat{{{a}}} + \vec{{{b}}} = \bar{{x}}$",
    r"$\sin({a}) \cos({b}) = \frac{{1}}{{2}}[\sin({a}+{b})]$",
    r"$\lim_{{{a} \to 0}} \frac{{\sin {a}}}{{{a}}} = 1$",
    r"$\mathrm{{d}}{a} / \mathrm{{d}}{b} \approx \Delta {a}$",
    r"$10^{{-{a}}}$ to $10^{{{b}}}$ units",
    r"$\sigma = \sqrt{{\frac{{1}}{{N}} \sum ({a}_i - \mu)^2}}$",
]
LETTERS = ["x", "y", "n", "k", "t", "z", "2", "10", r"\theta", r"\omega"]


def formulas(count=500, seed=7):
    rng = random.Random(seed)
    return [rng.choice(TEMPLATES).format(a=rng.choice(LETTERS), b=rng.choice(LETTERS))
            for _ in range(count)]


def cases():
    from matplotlib.font_manager import FontProperties
    from matplotlib.mathtext import MathTextParser

    from harness import Case

    parser = MathTextParser("path")
    prop = FontProperties(size=SIZE)
    accepted = []
    for formula in formulas():
        try:
            parser.parse(formula, 72, prop)
        except ValueError:
            continue
        accepted.append(formula)
    scene = core.Scene(100.0, 100.0)

    def ours():
        measure = scene.measure_math
        return [measure(formula, SIZE) for formula in accepted]

    def theirs():
        MathTextParser._parse_cached.cache_clear()
        return [parser.parse(formula, 72, prop) for formula in accepted]

    return [Case("mathtext_500", ours=ours, peer=theirs, target=10.0,
                 notes=lambda: f"{len(accepted)} formulas accepted by both")]


if __name__ == "__main__":
    import subprocess
    import sys

    sys.exit(subprocess.call([sys.executable, os.path.join(os.path.dirname(__file__), "run.py"),
                              "mathtext_500"]))
