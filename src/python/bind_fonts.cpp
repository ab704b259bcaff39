/*
 * Binds font settings to Python: setting and reading the sans-serif preference list and the math
 * font set, and reporting which body faces those settings resolve to. The setters store global
 * state in the fonts module. The reporting functions call resolve_body each time they run, so what
 * they return follows the latest set_sans_serif.
 */
#include "python/bindings.hpp"

#include "python/result.hpp"

#include "fonts/resolution.hpp"

namespace veltrano::py {

namespace {

PyObject* set_sans_serif(const Args& args) {
  // The families are converted as a vector of strings and handed to the fonts module whole; the
  // call returns None.
  fonts::set_sans_serif(args.get<std::vector<std::string>>(0));
  return none();
}

PyObject* get_sans_serif(const Args&) { return to_str_list(fonts::get_sans_serif()); }

PyObject* set_mathtext_fontset(const Args& args) {
  // The name is parsed first, and only the parsed value is stored.
  fonts::set_math_fontset(fonts::parse_math_fontset(args.get<std::string>(0)));
  return none();
}

PyObject* get_mathtext_fontset(const Args&) {
  // Maps the stored set back to its name through math_fontset_name, the form that
  // set_mathtext_fontset accepts.
  return to_str(fonts::math_fontset_name(fonts::math_fontset()));
}

// false, false selects the regular face, neither bold nor italic.
PyObject* resolved_font_name(const Args&) { return to_str(fonts::resolve_body(false, false).family); }

PyObject* resolved_font_variants(const Args&) {
  // selectors[i] labels body_styles[i], so the two are matched by index.
  static constexpr const char* selectors[] = {"body", "body-bold", "body-italic",
                                              "body-bolditalic"};
  PyRef list = check(PyList_New(4));
  for (size_t i = 0; i < fonts::body_styles.size(); ++i) {
    const auto style = fonts::body_styles[i];
    const auto face = fonts::resolve_body(style.bold, style.italic);
    // Each slot of the fresh list receives a (selector, family) pair.
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i),
                    make_tuple({to_str(selectors[i]), to_str(face.family)}));
  }
  return list.release();
}

PyObject* body_font_bytes(const Args&) {
  const auto face = fonts::resolve_body(false, false);
  // The regular face's whole font file is returned as a bytes object.
  return to_bytes(*face.font.bytes);
}

}  // namespace

// families is read at position 0 as a vector of strings, which is why a single str does not
// convert.
const FunctionDef set_sans_serif_function{
    {"set_sans_serif",
     {{"families"}},
     "Set the sans-serif preference list the body font is resolved against.\n"
     "\n"
     "Text added afterwards uses the newly resolved faces; the built-in Liberation Sans "
     "serves when no listed family is installed.\n"
     "\n"
     "Parameters:\n"
     "  families: a sequence of family names, most preferred first; an empty list restores "
     "the default (\"Arial\", \"Helvetica\", \"Liberation Sans\").\n"
     "\n"
     "Returns: None.\n"
     "\n"
     "Raises: TypeError or OverflowError for an argument that does not convert, including a "
     "single str given instead of a sequence."},
    set_sans_serif};

const FunctionDef get_sans_serif_function{
    {"get_sans_serif", {}, 
     "The sans-serif preference list in force.\n"
     "\n"
     "Returns: a list of family names: the one set, or the default when none was set.\n"
     "\n"
     "Raises: nothing."},
    get_sans_serif};

const FunctionDef set_mathtext_fontset_function{
    {"set_mathtext_fontset",
     {{"name"}},
     "Choose the math font set used by add_math and measure_math.\n"
     "\n"
     "Parameters:\n"
     "  name: \"sans\" (Fira Math) or \"stix\" (STIX Two Math), case-sensitive.\n"
     "\n"
     "Returns: None.\n"
     "\n"
     "Raises: TypeError or OverflowError for an argument that does not convert; ValueError "
     "for any other name."},
    set_mathtext_fontset};

const FunctionDef get_mathtext_fontset_function{
    {"get_mathtext_fontset", {}, 
     "The math font set in force.\n"
     "\n"
     "Returns: \"sans\" or \"stix\".\n"
     "\n"
     "Raises: nothing."},
    get_mathtext_fontset};

const FunctionDef resolved_font_name_function{
    {"resolved_font_name", {}, 
     "The family name of the regular body face that text is drawn with.\n"
     "\n"
     "Returns: the family name as str.\n"
     "\n"
     "Raises: nothing."},
    resolved_font_name};

const FunctionDef resolved_font_variants_function{
    {"resolved_font_variants",
     {},
     "The family of each body face.\n"
     "\n"
     "Returns: four (selector, family) pairs for \"body\", \"body-bold\", \"body-italic\" and "
     "\"body-bolditalic\".\n"
     "\n"
     "Raises: nothing."},
    resolved_font_variants};

const FunctionDef body_font_bytes_function{
    {"body_font_bytes", {}, 
     "The complete font file of the regular body face.\n"
     "\n"
     "Returns: the font file as bytes.\n"
     "\n"
     "Raises: nothing."},
    body_font_bytes};

}  // namespace veltrano::py
