#!/usr/bin/env python3
"""Macro inputs from the project's own tests and fixtures, as seed texts.

Writes OUT/<macro>/<n>.txt: the text of one invocation's input. For the
test attribute, a seed whose file starts with a line "@args TEXT" carries
attribute arguments. Sources:
  - every `join!`/`try_join!`/`select!`/`select_biased!`/`stream_select!`
    invocation and every `#[velmora_test::test]`-style function in the Rust
    tests, examples, compile-fail fixtures and fixtures;
  - the string literals of the C++ tests' case tables and `lex_input(...)`
    calls, given to the macros whose tests hold them (the parser tests'
    ones to every function-like macro).
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUT = pathlib.Path(sys.argv[1])
MACROS = ["join", "try_join", "select", "select_biased", "stream_select", "test"]
FUNCTION_LIKE = MACROS[:5]
CLOSE = {"(": ")", "[": "]", "{": "}"}

seeds = {m: set() for m in MACROS}


def balanced(text, start):
    """The text inside the group opening at `start`, skipping strings, chars
    and comments roughly; None if it does not close."""
    stack, i = [], start
    while i < len(text):
        c = text[i]
        if text.startswith("//", i):
            i = text.find("\n", i)
            if i < 0:
                return None
            continue
        if text.startswith("/*", i):
            i = text.find("*/", i)
            if i < 0:
                return None
            i += 2
            continue
        if c == '"':
            i += 1
            while i < len(text) and text[i] != '"':
                i += 2 if text[i] == "\\" else 1
        elif c in CLOSE:
            stack.append(CLOSE[c])
        elif c in ")]}":
            if not stack or stack.pop() != c:
                return None
            if not stack:
                return text[start + 1:i]
        i += 1
    return None


def from_rust(path):
    text = path.read_text(errors="replace")
    for m in re.finditer(r"\b(join|try_join|select|select_biased|stream_select)!\s*([({\[])", text):
        inner = balanced(text, m.end() - 1)
        if inner is not None:
            seeds[m.group(1)].add(inner.strip())
    for m in re.finditer(r"#\[velmora(?:_test)?::test(\(([^)]*)\))?\]", text):
        body_open = text.find("{", m.end())
        fn_at = text.find("fn", m.end())
        if body_open < 0 or fn_at < 0:
            continue
        inner = balanced(text, body_open)
        if inner is None:
            continue
        item = text[m.end():body_open + len(inner) + 2].strip()
        args = m.group(2)
        seeds["test"].add((f"@args {args}\n" if args else "") + item)


CPP_STRING = r'"((?:[^"\\\n]|\\.)*)"'


def unescape(s):
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t", "\\": "\\", '"': '"', "'": "'"}.get(m.group(1), m.group(1)), s)


def from_cpp(path, macros):
    text = path.read_text(errors="replace")
    found = []
    for m in re.finditer(r"\{\s*" + CPP_STRING, text):
        found.append(unescape(m.group(1)))
    for m in re.finditer(r"lex_(?:input|located)\(\s*((?:" + CPP_STRING + r"\s*)+)", text):
        found.append("".join(unescape(s) for s in re.findall(CPP_STRING, m.group(1))))
    for m in re.finditer(r'R"([^(]*)\((.*?)\)\1"', text, re.S):
        found.append(m.group(2))
    for s in found:
        if s.strip():
            for macro in macros:
                seeds[macro].add(s)


for pattern in ["crates/*/tests/*.rs", "crates/*/examples/*.rs", "crates/*/compile-fail/*.rs",
                "crates/*/fixtures/*.rs", "crates/*/src/**/*.rs"]:
    for path in sorted(ROOT.glob(pattern)):
        from_rust(path)

CPP_MACROS = {
    "join_test": ["join", "try_join"],
    "select_parse_test": ["select", "select_biased"],
    "select_expand_test": ["select", "select_biased"],
    "stream_select_test": ["stream_select"],
    "test_attribute_test": ["test"],
    "item_test": ["test"],
}
for path in sorted((ROOT / "tests/cpp").glob("*_test.cpp")):
    if path.stem in ("codec_test", "syntax_error_test", "stress_test", "limits_test"):
        continue
    from_cpp(path, CPP_MACROS.get(path.stem, FUNCTION_LIKE))

total = 0
for macro, texts in seeds.items():
    d = OUT / macro
    d.mkdir(parents=True, exist_ok=True)
    for n, s in enumerate(sorted(texts)):
        (d / f"{n}.txt").write_text(s)
    total += len(texts)
print(f"{total} seed texts in {OUT}", file=sys.stderr)
