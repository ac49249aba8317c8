"""What the band picture shows a reader: widths as spans, each value axis in
its curve's colour, no line across a gap between spectral windows, an axis
that says when it is logarithmic, one title, and "illustrative" over the
bundled sample's values only."""

from __future__ import annotations

import numpy as np
import pytest

matplotlib = pytest.importorskip("matplotlib")
matplotlib.use("Agg")
from matplotlib.backends.backend_agg import FigureCanvasAgg  # noqa: E402
from matplotlib.collections import LineCollection  # noqa: E402
from matplotlib.colors import same_color  # noqa: E402
from matplotlib.figure import Figure  # noqa: E402

import kesinfo  # noqa: E402
import kesinfo.plot  # noqa: E402
from conftest import SOURCE_DIR  # noqa: E402

SMALL_ROOT = SOURCE_DIR / "tests" / "tool" / "fixtures" / "small root"


def drawn(name: str, eval: bool = False):
    figure = Figure()
    ax = kesinfo.plot.bands(name, figure.subplots(), eval=eval)
    return figure, ax


def texts(figure) -> list[str]:
    return [t.get_text() for a in figure.axes for t in a.texts] + [t.get_text() for t in figure.texts]


@pytest.mark.parametrize("name", ["MODISA", "OCI"])
def test_what_the_sample_picture_shows(name):
    bands = kesinfo.sensor(name).bands()
    figure, ax = drawn(name)
    # Each band with a width is one span of exactly that width.
    spans = [
        (x, w)
        for collection in ax.collections
        if "width" in str(collection.get_label())
        for path in collection.get_paths()
        for x, w in [(path.vertices[:, 0].min(), np.ptp(path.vertices[:, 0]))]
    ]
    wide = [(b.centre - b.width / 2, b.width) for b in bands.rows if b.width]
    assert sorted(spans) == pytest.approx(sorted(wide))
    # The value axes wear their curves' colours.
    left, right = figure.axes
    for axes, side in ((left, "left"), (right, "right")):
        (curve,) = [line for line in axes.get_lines() if line.get_marker() in ("o", "s")]
        assert same_color(axes.yaxis.label.get_color(), curve.get_color())
        assert same_color(axes.spines[side].get_edgecolor(), curve.get_color())
        # Markers alone; the joins are the segments, none across a wide gap.
        assert curve.get_linestyle() == "None"
        (joins,) = [c for c in axes.collections if isinstance(c, LineCollection)]
        x = curve.get_xdata()
        limit = kesinfo.plot.JOIN_GAPS * np.median(np.diff(x))
        lengths = [np.ptp(seg[:, 0]) for seg in joins.get_segments()]
        assert lengths and max(lengths) <= limit
        assert len(lengths) < len(x) - 1  # the SWIR bands stand alone
    assert ax.get_xscale() == "log" and "logarithmic" in ax.get_xlabel()
    # One title, and the sample named illustrative.
    titles = [a.get_title(loc) for a in figure.axes for loc in ("left", "center", "right")]
    assert [t for t in titles if t] == [ax.get_title()] and figure._suptitle is None
    assert any("illustrative" in t for t in texts(figure))


@pytest.mark.parametrize("name", ["SeaWiFS", "MODISA", "VIIRSN", "OLCIS3A", "OCI"])
def test_the_sample_note_stays_clear_of_the_title(name):
    # The picture's own size, where the longest titles reach the note's corner.
    figure = Figure(figsize=kesinfo.plot.FIGURE_SIZE, dpi=kesinfo.plot.DPI, layout="tight")
    ax = kesinfo.plot.bands(name, figure.subplots())
    canvas = FigureCanvasAgg(figure)
    canvas.draw()
    renderer = canvas.get_renderer()
    (note,) = [t for t in ax.texts if "illustrative" in t.get_text()]
    title = ax.title.get_window_extent(renderer)
    assert not title.overlaps(note.get_window_extent(renderer)), ax.get_title()


def test_another_root_is_not_called_illustrative_and_a_narrow_range_is_linear():
    with kesinfo.data_root(SMALL_ROOT):
        figure, ax = drawn("MODISA")
        assert not any("illustrative" in t for t in texts(figure))
        # No widths in these files: centre lines stand for the bands.
        assert any("centre" in str(c.get_label()) for c in ax.collections)
        figure, ax = drawn("MODISA", eval=True)  # 410 and 865 nm
        assert ax.get_xscale() == "linear" and ax.get_xlabel() == "wavelength (nm)"


def test_the_rendered_pictures(tmp_path):
    for name in ("OCI", "MODISA"):
        figure = Figure(figsize=kesinfo.plot.FIGURE_SIZE, dpi=kesinfo.plot.DPI, layout="tight")
        kesinfo.plot.bands(name, figure.subplots())
        output = tmp_path / f"{name}.png"
        figure.savefig(output)
        assert output.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
        assert output.stat().st_size > 20_000, name
