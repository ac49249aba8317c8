"""The package documentation's examples that are not interactive sessions
(the `with`, `try` and plot snippets), each run as written on a root where it
has something to show, and held to what the text around it says. The
interactive (>>>) examples are run by test_answers.py; a new snippet without a
check here fails the first test."""

from __future__ import annotations

import contextlib
import io
import re
import warnings

import pytest

import kesinfo
from conftest import SAMPLE_ROOT, SOURCE_DIR

DOC = SOURCE_DIR / "docs" / "python.md"
REPORT_ROOT = SOURCE_DIR / "tests" / "tool" / "fixtures" / "report on answer"


def snippets() -> dict[str, str]:
    """Every python block without a prompt, by its first line."""
    blocks = re.findall(r"^```python\n(.*?)^```", DOC.read_text(), re.M | re.S)
    return {b.splitlines()[0]: b for b in blocks if not b.startswith(">>> ")}


def run(code: str, names: dict) -> dict:
    namespace = {"kesinfo": kesinfo, "warnings": warnings, **names}
    exec(compile(code, str(DOC), "exec"), namespace)
    return namespace


CHECKED = {
    "import kesinfo.plot",
    'with kesinfo.data_root("/srv/ocean/data-2024"):',
    "try:",
    "with warnings.catch_warnings():",
}


def test_every_snippet_has_a_check():
    assert set(snippets()) == CHECKED


def test_the_data_root_block(tmp_path):
    # The documented path, standing for a root of the reader's: here a copy
    # of the sample root's catalogue and OCI bands under another name.
    code = snippets()['with kesinfo.data_root("/srv/ocean/data-2024"):']
    root = tmp_path / "data-2024"
    (root / "common").mkdir(parents=True)
    (root / "common" / "product.xml").write_text((SAMPLE_ROOT / "common" / "product.xml").read_text())
    (root / "oci").symlink_to(SAMPLE_ROOT / "oci")
    done = run(code.replace("/srv/ocean/data-2024", str(root)), {})
    assert done["new"].product_name == "Rrs_443"
    # Restored afterwards: the sample root answers again.
    assert kesinfo.find_product("Rrs_443", "OCI") == done["new"]


def test_the_fault_snippet_prints_the_librarys_message():
    code = snippets()["try:"]
    comment = re.search(r"# \.\.\.(.*)$", code, re.M).group(1)
    printed = io.StringIO()
    with contextlib.redirect_stdout(printed):
        run(code, {})
    line = printed.getvalue()
    assert line.endswith(comment + "\n") and line.count("\n") == 1, line
    # The interpreter goes on and the next call answers.
    assert kesinfo.find_product("chl_ocx", "MODISA") is not None


def test_the_warning_filter_refuses_an_answer_with_a_report():
    code = snippets()["with warnings.catch_warnings():"]
    with kesinfo.data_root(REPORT_ROOT):
        with pytest.raises(kesinfo.DataWarning, match="unable to open"):
            run(code, {})
        # Without the filter the same call answers, with the warning.
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            found = kesinfo.find_product("Rrs_443", "SeaWiFS")
    assert found is not None and [w.category for w in caught] == [kesinfo.DataWarning]


def test_the_plot_snippet_draws_on_new_and_given_axes():
    matplotlib = pytest.importorskip("matplotlib")
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    figure = plt.figure()
    my_axes = figure.add_subplot()
    code = snippets()["import kesinfo.plot"]
    # The second call's result, which the snippet drops, is its ax.
    code = code.replace("kesinfo.plot.bands(kesinfo.sensor(30)", "given = kesinfo.plot.bands(kesinfo.sensor(30)")
    done = run(code, {"my_axes": my_axes})
    try:
        assert done["ax"] is not my_axes and done["ax"].figure is not figure
        assert done["given"] is my_axes
        # A second y axis for the absorption, on each figure.
        assert len(done["ax"].figure.axes) == 2 and len(figure.axes) == 2
        assert my_axes.lines and done["ax"].lines
    finally:
        plt.close("all")
