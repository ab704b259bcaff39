"""mathtext_500: measure_math of 500 assorted formulas against matplotlib's mathtext layout.

Run with the built module on PYTHONPATH: python bench/mathtext_500.py
Only formulas that matplotlib's parser accepts take part in the comparison.
"""

import random
import time

import _veltrano_core as core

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


def best_of(fn, repeat=5):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    from matplotlib.font_manager import FontProperties
    from matplotlib.mathtext import MathTextParser

    parser = MathTextParser("path")
    prop = FontProperties(size=12)
    accepted = []
    for f in formulas():
        try:
            parser.parse(f, 72, prop)
        except ValueError:
            continue
        accepted.append(f)

    scene = core.Scene(100, 100)

    def ours():
        for f in accepted:
            scene.measure_math(f, 12.0)

    def theirs():
        # matplotlib memoises recent formulas; every round must lay them out afresh.
        MathTextParser._parse_cached.cache_clear()
        for f in accepted:
            parser.parse(f, 72, prop)

    ours()
    ours_s = best_of(ours)
    theirs_s = best_of(theirs)
    print(f"mathtext_500: {len(accepted)} formulas; veltrano {ours_s * 1e3:.1f} ms, "
          f"matplotlib {theirs_s * 1e3:.1f} ms, ratio {theirs_s / ours_s:.1f}x")


if __name__ == "__main__":
    main()
