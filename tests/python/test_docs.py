"""Every example of docs/python.md runs against the mock server."""
import os
import re

import pytest

from conftest import record

DOC = os.path.join(os.path.dirname(__file__), "..", "..", "docs", "python.md")
EXAMPLES = re.findall(r"```python\n(.*?)```", open(DOC, encoding="utf-8").read(), re.S)


def test_the_document_has_examples():
    assert len(EXAMPLES) >= 5


@pytest.mark.parametrize("example", EXAMPLES, ids=[f"example{i}" for i in range(len(EXAMPLES))])
def test_example_runs(example, server, tmp_path):
    source = example.replace('"http://127.0.0.1:8080/plm"', repr(server))
    if 'FOLDER = "recording"' in source:
        record(server, tmp_path, ["B94D72E100003E7766A1B0C500000301"])
        source = source.replace('"recording"', repr(str(tmp_path)))
    exec(compile(source, DOC, "exec"), {})  # noqa: S102 - the document's own examples
