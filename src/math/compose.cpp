/*
 * Composes math atoms into layouts. `assemble` turns binary operators that lack an operand into
 * ordinary atoms, then sets items side by side with inter-atom spacing looked up by class pair and
 * level, in eighteenths of the size. `attach_scripts` either stacks limits above and below an
 * operator or sets scripts beside the nucleus, shifted by MATH constants and kerned at its
 * corners. `fraction` stacks numerator over denominator about the math axis, with an optional
 * rule. `constant_or` supplies each constant, with a fallback value for fonts without it.
 */
#include "math/compose.hpp"

#include <algorithm>

namespace veltrano::math {

namespace {

bool blocks_bin_before(AtomClass c) {
  return c == AtomClass::Op || c == AtomClass::Bin || c == AtomClass::Rel ||
         c == AtomClass::Open || c == AtomClass::Punct;
}

bool blocks_bin_after(AtomClass c) {
  return c == AtomClass::Rel || c == AtomClass::Close || c == AtomClass::Punct;
}

// A binary operator with no operand on one side is an ordinary symbol.
void demote_unary_bins(std::vector<Item>& items) {
  // Demotion happens in place, so later operators see earlier results. In "a + - b", + sees a
  // (Ord) before it and - (Bin) after it, so it stays Bin; then - sees + (Bin) before it, which
  // blocks, so - becomes Ord.
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].is_space || items[i].cls != AtomClass::Bin) continue;
    const Item* before = nullptr;
    for (size_t j = i; j-- > 0;) {
      if (!items[j].is_space) {
        before = &items[j];
        break;
      }
    }
    const Item* after = nullptr;
    for (size_t j = i + 1; j < items.size(); ++j) {
      if (!items[j].is_space) {
        after = &items[j];
        break;
      }
    }
    if (before == nullptr || blocks_bin_before(before->cls) || after == nullptr ||
        blocks_bin_after(after->cls)) {
      items[i].cls = AtomClass::Ord;
    }
  }
}

}  // namespace

Layout assemble(std::vector<Item> items, int level, float size) {
  demote_unary_bins(items);
  Layout out;
  if (items.empty()) return out;
  out.first = items.front().layout.first;
  out.last = items.back().layout.last;
  out.italic = items.back().layout.italic;
  float x = 0;
  // Resetting after explicit space means no automatic spacing is added next to it.
  int previous = -1;  // class of the last atom, -1 at the start and after explicit space
  for (auto& item : items) {
    if (!item.is_space && previous >= 0) {
      const auto prev = static_cast<AtomClass>(previous);
      // The spacing is given in eighteenths of `size`: 4 eighteenths at size 18 add 4 units.
      x += static_cast<float>(spacing_eighteenths(prev, item.cls, level)) * size / 18.0f;
    }
    out.ascent = std::max(out.ascent, item.layout.ascent);
    out.depth = std::max(out.depth, item.layout.depth);
    const float w = item.layout.width;
    place(out.draws, std::move(item.layout), x, 0);
    x += w;
    previous = item.is_space ? -1 : static_cast<int>(item.cls);
  }
  out.width = x;
  return out;
}

namespace {

Layout limits_layout(const Engine& e, Layout nucleus, std::optional<Layout> sup,
                     std::optional<Layout> sub, float size) {
  using enum MathConstant;
  // All three parts are centered in the widest one.
  const float w = std::max({nucleus.width, sup ? sup->width : 0.0f, sub ? sub->width : 0.0f});
  Layout out;
  out.ascent = nucleus.ascent;
  out.depth = nucleus.depth;
  const float n_ascent = nucleus.ascent, n_depth = nucleus.depth;
  const float n_x = (w - nucleus.width) / 2;
  place(out.draws, std::move(nucleus), n_x, 0);
  if (sup) {
    // The superscript's baseline rises above the nucleus top by whichever is larger: the gap plus
    // the superscript's depth, or the minimum baseline rise. A gap of 2, a depth of 1 and a rise
    // of 4 give 4.
    const float rise = n_ascent + std::max(e.constant_or(UpperLimitGapMin, size, 0.1f) + sup->depth,
                                           e.constant_or(UpperLimitBaselineRiseMin, size, 0.15f));
    out.ascent = std::max(out.ascent, rise + sup->ascent);
    const float x = (w - sup->width) / 2;
    place(out.draws, std::move(*sup), x, -rise);
  }
  if (sub) {
    // The lower limit mirrors this, measured from the nucleus bottom down to the limit's top.
    const float drop = n_depth + std::max(e.constant_or(LowerLimitGapMin, size, 0.1f) + sub->ascent,
                                          e.constant_or(LowerLimitBaselineDropMin, size, 0.3f));
    out.depth = std::max(out.depth, drop + sub->depth);
    const float x = (w - sub->width) / 2;
    place(out.draws, std::move(*sub), x, drop);
  }
  out.width = w;
  return out;
}

// Baseline shifts of the scripts beside a nucleus: `up` raises the superscript, `down` lowers
// the subscript.
struct ScriptShifts {
  float up = 0, down = 0;
};

// Opens the gap between a superscript and a subscript to the font's minimum, moving the
// superscript up as far as its bottom may go and the subscript down for the rest.
void keep_scripts_apart(const Engine& e, ScriptShifts& s, const Layout& sup, const Layout& sub,
                        float size) {
  using enum MathConstant;
  // The gap runs from the superscript's bottom (up - depth) to the subscript's top (ascent -
  // down). With up 5, depth 1, ascent 4, down 2 and a minimum of 3, the gap of 2 first sets down
  // to 3. Then a bottom maximum of 5 gives d = 1, which moves up to 6 and down back to 2, and the
  // gap stays 3.
  const float gap = (s.up - sup.depth) - (sub.ascent - s.down);
  const float gap_min = e.constant_or(SubSuperscriptGapMin, size, 0.2f);
  if (gap < gap_min) {
    s.down += gap_min - gap;
    const float d =
        e.constant_or(SuperscriptBottomMaxWithSubscript, size, 0.35f) - (s.up - sup.depth);
    if (d > 0) {
      s.up += d;
      s.down -= d;
    }
  }
}

ScriptShifts script_shifts(const Engine& e, const Layout& n, const std::optional<Layout>& sup,
                           const std::optional<Layout>& sub, float size) {
  using enum MathConstant;
  ScriptShifts s;
  if (sup) {
    // The superscript rise is the largest of the default shift, the nucleus ascent less the
    // maximum drop, and the superscript's depth plus the bottom minimum.
    s.up = std::max({e.constant_or(SuperscriptShiftUp, size, 0.45f),
                     n.ascent - e.constant_or(SuperscriptBaselineDropMax, size, 0.3f),
                     sup->depth + e.constant_or(SuperscriptBottomMin, size, 0.125f)});
  }
  // Only a lone subscript is limited by its top height; with both scripts, `keep_scripts_apart`
  // settles the positions instead.
  if (sub && !sup) {
    s.down = std::max({e.constant_or(SubscriptShiftDown, size, 0.15f),
                       n.depth + e.constant_or(SubscriptBaselineDropMin, size, 0.05f),
                       sub->ascent - e.constant_or(SubscriptTopMax, size, 0.4f)});
  }
  if (sub && sup) {
    s.down = std::max(e.constant_or(SubscriptShiftDown, size, 0.15f),
                      n.depth + e.constant_or(SubscriptBaselineDropMin, size, 0.05f));
    keep_scripts_apart(e, s, *sup, *sub, size);
  }
  return s;
}

// Scripts set beside the nucleus, kerned against its corners by the MATH table.
Layout scripts_beside(const Engine& e, Layout n, std::optional<Layout> sup,
                      std::optional<Layout> sub, ScriptShifts shifts, float size) {
  // Glyphs not taken from the main math font get no kern.
  auto kern = [&](const GlyphRecord& r, KernCorner corner, float height) {
    return r.kern_eligible ? e.math.math_kern(r.glyph, corner, height, r.size) : 0.0f;
  };
  Layout combined;
  combined.first = n.first;
  combined.last = n.last;
  combined.italic = n.italic;
  combined.ascent = n.ascent;
  combined.depth = n.depth;
  const float n_width = n.width, n_italic = n.italic;
  const GlyphRecord n_last = n.last;
  place(combined.draws, std::move(n), 0, 0);
  float extent = 0;
  bool any = false;
  if (sup) {
    const float up = shifts.up;
    const float k = kern(n_last, KernCorner::TopRight, up) +
                    kern(sup->first, KernCorner::BottomLeft, up);
    // Only the superscript clears the italic correction, so the subscript tucks under the
    // nucleus's overhang.
    const float x = n_width + n_italic + k;
    // The extent is measured from the nucleus's right edge. The box width covers whichever script
    // reaches farther, plus the space after scripts.
    extent = x - n_width + sup->width;
    any = true;
    combined.ascent = std::max(combined.ascent, up + sup->ascent);
    place(combined.draws, std::move(*sup), x, -up);
  }
  if (sub) {
    const float down = shifts.down;
    const float k = kern(n_last, KernCorner::BottomRight, -down) +
                    kern(sub->first, KernCorner::TopLeft, -down);
    const float x = n_width + k;
    const float sub_extent = x - n_width + sub->width;
    extent = any ? std::max(extent, sub_extent) : sub_extent;
    combined.depth = std::max(combined.depth, down + sub->depth);
    place(combined.draws, std::move(*sub), x, down);
  }
  combined.width = n_width + extent + e.constant_or(MathConstant::SpaceAfterScript, size, 0.04f);
  return combined;
}

}  // namespace

Item attach_scripts(const Engine& e, Item nucleus, std::optional<Layout> sup,
                    std::optional<Layout> sub, float size, bool display) {
  Item out;
  out.cls = nucleus.cls;
  out.limits = nucleus.limits;
  // A limits value of 1 stacks the scripts always, and 2 only in display style. Every other
  // nucleus gets scripts beside it, and the class and limits are carried over either way.
  const bool limits =
      nucleus.cls == AtomClass::Op && (nucleus.limits == 1 || (nucleus.limits == 2 && display));
  if (limits) {
    out.layout = limits_layout(e, std::move(nucleus.layout), std::move(sup), std::move(sub), size);
    return out;
  }
  const ScriptShifts shifts = script_shifts(e, nucleus.layout, sup, sub, size);
  out.layout = scripts_beside(e, std::move(nucleus.layout), std::move(sup), std::move(sub), shifts,
                              size);
  return out;
}

Layout fraction(const Engine& e, Layout num, Layout den, float size, bool rule) {
  using enum MathConstant;
  const float axis = e.axis(size);
  const bool has_math = e.math.has_math();
  const float shift_up_min = e.constant_or(FractionNumeratorShiftUp, size, 0.4f);
  const float shift_down_min = e.constant_or(FractionDenominatorShiftDown, size, 0.4f);
  // Without a rule the thickness is zero and each gap is 0.05 × size.
  float t = 0, gap_num = 0.05f * size, gap_den = 0.05f * size;
  if (rule) {
    t = e.constant_or(FractionRuleThickness, size, 0.04f);
    // With a rule but no MATH table, the gaps fall back to 0.04 × size.
    gap_num = has_math ? e.constant(FractionNumeratorGapMin, size) : 0.04f * size;
    gap_den = has_math ? e.constant(FractionDenominatorGapMin, size) : 0.04f * size;
  }
  // The numerator is raised at least far enough that its bottom clears the axis, half the rule and
  // the gap; the denominator is lowered the same way.
  const float shift_up = std::max(shift_up_min, num.depth + axis + t / 2 + gap_num);
  const float shift_down = std::max(shift_down_min, den.ascent - axis + t / 2 + gap_den);
  // The pad widens the fraction by 0.12 × size on each side. The rule, centered on the axis with
  // thickness t, runs from pad/4 to pad/4 short of the right edge: at size 10, from 0.3 to w +
  // 2.1.
  const float pad = 0.12f * size;
  const float w = std::max(num.width, den.width);

  Layout out;
  out.width = w + 2 * pad;
  out.ascent = shift_up + num.ascent;
  out.depth = shift_down + den.depth;
  const float num_x = pad + (w - num.width) / 2;
  const float den_x = pad + (w - den.width) / 2;
  place(out.draws, std::move(num), num_x, -shift_up);
  place(out.draws, std::move(den), den_x, shift_down);
  if (rule) {
    out.draws.push_back(
        fill(rect_path(pad / 4, -(axis + t / 2), w + 2 * pad - pad / 4, -(axis - t / 2))));
  }
  return out;
}

}  // namespace veltrano::math
