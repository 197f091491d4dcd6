#!/usr/bin/env python3
"""Cases for the coroutine-shape lint: what it must flag and what it must leave alone."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import coroutine_shapes  # noqa: E402

EXPRESSION = "larger expression"
TEMPORARY = "builds a temporary"

FLAGGED = [
    ("if (co_await ready) go();", EXPRESSION),
    ("while (co_await next()) {}", EXPRESSION),
    ("bool ok = !co_await t;", EXPRESSION),
    ("int n = co_await count() + 1;", EXPRESSION),
    ("use(co_await t);", EXPRESSION),
    ("auto v = flag ? co_await a : b;", EXPRESSION),
    ("co_return co_await inner;", EXPRESSION),
    ("total += co_await part;", EXPRESSION),
    ("if (co_await a && b) {}", EXPRESSION),
    ('co_await windows.setTitle("Veltrin");', TEMPORARY),
    ("co_await send(std::string(name));", TEMPORARY),
    ('co_await call("m", Json{{"k", 1}});', TEMPORARY),
    ("co_await post({1, 2});", TEMPORARY),
    ("co_await later([&] { done = true; });", TEMPORARY),
    ('std::string p = co_await save(R"(raw)");', TEMPORARY),
]

ACCEPTED = [
    "co_await t;",
    "int v = co_await t;",
    "const std::string path = co_await saving;",
    "std::vector<plugins::Display> displays = co_await screens.getAllDisplays();",
    "x = co_await c.future();",
    "if (minimized) co_await windows.restore();",
    "if (a && (b || c)) co_await w.focus(); else co_await w.show(true);",
    "co_await windows.setSize(kWindowSize);",
    "co_await internal::prepareWindow(windows, screens);",
    "co_await pool.run(std::move(job));",
    "Json r = co_await reply;",
    'log("co_await f(\\"x\\")"); // if (co_await t) in a comment',
    "/* use(co_await t); */ co_await t;",
    "for (int i = 0; i < 3; ++i) { co_await step; }",
]


def run(statement):
    source = "Task<void> f() {\n    " + statement + "\n}\n"
    return [message for _, message in coroutine_shapes.findings("case.cpp", source)]


class CoroutineShapes(unittest.TestCase):
    def test_flags_the_shapes_that_miscompile(self):
        for statement, kind in FLAGGED:
            with self.subTest(statement=statement):
                found = run(statement)
                self.assertEqual(len(found), 1, found)
                self.assertIn(kind, found[0])

    def test_leaves_the_safe_forms_alone(self):
        for statement in ACCEPTED:
            with self.subTest(statement=statement):
                self.assertEqual(run(statement), [])

    def test_reports_the_line_of_each_finding(self):
        source = "Task<void> f() {\n    co_await a;\n    if (co_await b) {}\n    co_await c;\n    use(co_await d);\n}\n"
        lines = [line for line, _ in coroutine_shapes.findings("case.cpp", source)]
        self.assertEqual(lines, [3, 5])


if __name__ == "__main__":
    unittest.main()
