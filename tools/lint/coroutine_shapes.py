#!/usr/bin/env python3
"""Flags the two coroutine shapes GCC 12 miscompiles (CONTRIBUTING.md, "Writing coroutines").

1. A co_await inside a condition or a larger expression. Allowed are only the statement forms
       co_await E;        T name = co_await E;        name = co_await E;
   each optionally the body of an `if (...)` / `else`, where E is a plain operand (a name, a
   member access or a call) with no operator around it.
2. A co_await whose operand builds a temporary with a destructor in its own expression: a string
   literal, a braced list, a lambda or an explicit std::string / Json construction among the
   call's arguments. (Temporaries made by implicit conversions cannot be seen without types.)

Usage: coroutine_shapes.py FILE...   Prints file:line: message for each finding; exit 1 if any.
"""
import re
import sys

IDENT = r"[A-Za-z_]\w*"


def strip(source):
    """Blanks comments and the contents of string and character literals, keeping line breaks
    and offsets; a string literal keeps its quotes so that its presence stays visible."""
    out = []
    i, n = 0, len(source)
    while i < n:
        c = source[i]
        if source.startswith("//", i):
            j = source.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif source.startswith("/*", i):
            j = source.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", source[i:j]))
            i = j
        elif re.match(r'(?:u8|u|U|L)?R"', source[i:i + 4]) and (i == 0 or not (source[i - 1].isalnum() or source[i - 1] == "_")):
            q = source.index('"', i)
            d = source.index("(", q)
            delim = ")" + source[q + 1:d] + '"'
            j = source.find(delim, d)
            j = n if j < 0 else j + len(delim)
            body = re.sub(r"[^\n]", " ", source[i:j])
            out.append('""' + body[2:])
            i = j
        elif c == '"' or (c == "'" and not (i > 0 and source[i - 1].isalnum())):
            j = i + 1
            while j < n and source[j] != c:
                j += 2 if source[j] == "\\" else 1
            j = min(j + 1, n)
            text = source[i:j]
            out.append(c + re.sub(r"[^\n]", " ", text[1:-1]) + c if len(text) >= 2 else text)
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def statement_start(code, pos):
    """Offset just after the `;`, `{` or `}` that ends the previous statement, skipping over
    balanced parentheses (so `for (;;)` and lambdas in arguments do not end it)."""
    depth = 0
    i = pos - 1
    while i >= 0:
        c = code[i]
        if c == ")":
            depth += 1
        elif c == "(":
            if depth == 0:
                return i + 1  # inside an open parenthesis: the prefix will show it
            depth -= 1
        elif depth == 0 and c in ";{}":
            return i + 1
        i -= 1
    return 0


def operand_end(code, pos):
    """Offset of the `;` (or unbalanced closer) that ends the co_await's operand."""
    depth = 0
    i = pos
    while i < len(code):
        c = code[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                return i
            depth -= 1
        elif c == ";" and depth == 0:
            return i
        i += 1
    return i


def balanced_if_header(prefix):
    m = re.fullmatch(r"(?:else\s+)?if\s*(\(.*\))\s*", prefix, re.S)
    if not m:
        return False
    depth = 0
    text = m.group(1)
    for k, c in enumerate(text):
        depth += c == "("
        depth -= c == ")"
        if depth == 0 and k != len(text) - 1:
            return False
    return depth == 0 and "co_await" not in text


ALLOWED_PREFIX = [
    re.compile(r"\s*"),
    re.compile(r"\s*else\s*"),
    # a declaration or a plain assignment: `T name =`, `const auto& name =`, `name =`
    re.compile(r"\s*(?:[\w:<>,\s\*&]+?\s)?[\*&\s]*" + IDENT + r"\s*=\s*"),
]
PLAIN_OPERAND = re.compile(r"\s*(?:" + IDENT + r"|::)(?:\s*(?:::|\.|->)\s*" + IDENT + r"|\s*(?:<[^;]*?>)?\s*\((?P<args>.*)\))*\s*", re.S)
TEMPORARY = [
    (re.compile(r'"[ ]*"'), "a string literal"),
    (re.compile(r"\{"), "a braced list"),
    (re.compile(r"\[[^\]]*\]\s*(?:\([^)]*\)\s*)?(?:mutable\s*)?(?:->[^{]*)?\{"), "a lambda"),
    (re.compile(r"\bstd::(?:string|wstring|vector|function|map)\s*[({]"), "a standard container"),
    (re.compile(r"\bJson\s*[({]"), "a JSON value"),
]


def findings(path, source):
    code = strip(source)
    for m in re.finditer(r"\bco_await\b", code):
        line = code.count("\n", 0, m.start()) + 1
        start = statement_start(code, m.start())
        prefix = code[start:m.start()]
        # An `if (...)` header followed by the awaited statement, possibly after an `else`.
        header = re.sub(r"^\s*(?:else\s+)?", "", prefix)
        ok_prefix = any(p.fullmatch(prefix) for p in ALLOWED_PREFIX) or balanced_if_header(header)
        end = operand_end(code, m.end())
        operand = code[m.end():end]
        ends_statement = end < len(code) and code[end] == ";"
        plain = PLAIN_OPERAND.fullmatch(operand)
        if not (ok_prefix and ends_statement and plain):
            yield line, ("co_await inside a condition or a larger expression: take the result into a "
                         "variable in a statement of its own")
            continue
        # The call's arguments (all parenthesised parts of the operand).
        args = "".join(re.findall(r"\((.*)\)", operand, re.S))
        for pattern, what in TEMPORARY:
            if pattern.search(args):
                yield line, ("co_await on a call that builds a temporary (" + what + ") in the same "
                             "expression: make the task in a statement of its own, then await it")
                break


def main(paths):
    count = 0
    for path in paths:
        with open(path, encoding="utf-8", errors="replace") as f:
            source = f.read()
        if "co_await" not in source:
            continue
        for line, message in findings(path, source):
            print(f"{path}:{line}: {message}")
            count += 1
    if count:
        print(f"coroutine shapes: {count} finding(s); see CONTRIBUTING.md, 'Writing coroutines (GCC 12)'.", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
