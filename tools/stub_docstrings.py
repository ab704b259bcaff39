"""Copies the module's docstrings into src/python/_veltrano_core.pyi, so that editors and type
checkers show the same help() text as the module.

usage: PYTHONPATH=build/python python3 tools/stub_docstrings.py [--check]

Every function, class and method of the stub gets the runtime docstring (without the signature
line, which the stub's own signature replaces) as its body. With --check nothing is written and
the exit status says whether the stub is up to date.
"""

import ast
import sys
from pathlib import Path

import _veltrano_core as core

STUB = Path(__file__).resolve().parents[1] / "src" / "python" / "_veltrano_core.pyi"


def runtime_doc(path: list[str]) -> str | None:
    obj = core
    for name in path:
        obj = getattr(obj, name, None)
        if obj is None:
            return None
    if isinstance(obj, property) or type(obj).__name__ == "getset_descriptor":
        return obj.__doc__
    return obj.__doc__ or None


def docstring_block(doc: str, indent: str) -> list[str]:
    prefix = "r" if "\\" in doc else ""
    lines = doc.split("\n")
    body = [indent + prefix + '"""' + lines[0]] + [(indent + line).rstrip() for line in lines[1:]]
    if len(lines) == 1:
        return [body[0] + '"""']
    return body + [indent + '"""']


def rewrite(source: str) -> str:
    tree = ast.parse(source)
    lines = source.split("\n")
    edits = []  # (first line index, end line index exclusive, replacement lines)

    def visit(nodes, path):
        for node in nodes:
            if not isinstance(node, (ast.FunctionDef, ast.ClassDef)) or node.name == "__new__":
                continue
            target = path + [node.name]
            doc = runtime_doc(target)
            body = node.body
            has_doc = (isinstance(body[0], ast.Expr) and isinstance(body[0].value, ast.Constant)
                       and isinstance(body[0].value.value, str))
            if isinstance(node, ast.ClassDef):
                visit(body, target)
                if doc is None:
                    continue
                first = body[0]
                start = min([first.lineno] + [d.lineno for d in getattr(first, "decorator_list", [])])
                block = docstring_block(doc, " " * first.col_offset)
                edits.append((start - 1, first.end_lineno if has_doc else start - 1, block))
                continue
            if doc is None:
                continue
            indent = " " * (node.col_offset + 4)
            first, last = body[0], body[-1]
            if has_doc:
                edits.append((first.lineno - 1, last.end_lineno, docstring_block(doc, indent)))
            else:
                # "def f(...) -> T: ..." ends on the signature's last line: the body goes below it.
                line = lines[last.lineno - 1]
                head = line[: line.rindex(": ...") + 1]
                edits.append((last.lineno - 1, last.lineno, [head] + docstring_block(doc, indent)))

    visit(tree.body, [])
    for start, end, replacement in sorted(edits, key=lambda e: e[0], reverse=True):
        lines[start:end] = replacement
    return "\n".join(lines)


def main() -> None:
    source = STUB.read_text()
    updated = rewrite(source)
    if "--check" in sys.argv[1:]:
        sys.exit(0 if updated == source else f"{STUB} is out of date: run tools/stub_docstrings.py")
    STUB.write_text(updated)


if __name__ == "__main__":
    main()
