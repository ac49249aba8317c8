"""The band picture: drawn on given axes from the sensor's own values, and
written by the command line as a PNG of the stated size."""

from __future__ import annotations

import struct
import subprocess
import sys

import numpy as np
import pytest

matplotlib = pytest.importorskip("matplotlib")
matplotlib.use("Agg")
from matplotlib.figure import Figure  # noqa: E402

import kesinfo  # noqa: E402
import kesinfo.plot  # noqa: E402
from conftest import PYTHON_DIR  # noqa: E402


def png_size(path) -> tuple[int, int]:
    data = path.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR", "not a PNG"
    return struct.unpack(">II", data[16:24])


def plot_command(*args: str, cwd) -> subprocess.CompletedProcess:
    return subprocess.run(
        [sys.executable, "-m", "kesinfo.plot", *args],
        capture_output=True,
        text=True,
        cwd=cwd,
        env={**__import__("os").environ, "PYTHONPATH": str(PYTHON_DIR)},
        check=False,
    )


@pytest.mark.parametrize("sensor, output", [("OCI", "oci.png"), ("7", "modisa.png")])
def test_command_writes_the_picture(tmp_path, sensor, output):
    done = plot_command(sensor, "-o", output, cwd=tmp_path)
    assert (done.returncode, done.stderr) == (0, ""), done.stderr
    assert done.stdout == f"{tmp_path / output}\n"
    width, height = (round(s * kesinfo.plot.DPI) for s in kesinfo.plot.FIGURE_SIZE)
    assert png_size(tmp_path / output) == (width, height)
    assert (tmp_path / output).stat().st_size > 10_000  # drawn, not blank


def test_command_names_the_file_after_the_sensor(tmp_path):
    assert plot_command("SeaWiFS", cwd=tmp_path).returncode == 0
    assert png_size(tmp_path / "seawifs.png")


@pytest.mark.parametrize(
    "args, message",
    [
        (["NOSUCH"], "python3 -m kesinfo.plot: no sensor 'NOSUCH' in the registry\n"),
        (["AVHRR", "--data-root", "{root}"], "python3 -m kesinfo.plot: -E- "),
    ],
)
def test_command_reports_what_it_cannot_draw(tmp_path, args, message):
    done = plot_command(*[a.replace("{root}", str(tmp_path)) for a in args], cwd=tmp_path)
    assert done.returncode == 1 and done.stdout == ""
    assert done.stderr.startswith(message)
    assert not list(tmp_path.glob("*.png"))


@pytest.mark.parametrize("name", ["MODISA", "OCI"])
def test_drawn_from_the_sensors_values(name):
    sensor = kesinfo.sensor(name)
    bands = sensor.bands()
    figure = Figure()
    ax = figure.subplots()
    assert kesinfo.plot.bands(sensor, ax) is ax
    assert len(figure.axes) == 2  # the absorption's own axis
    irradiance = next(line for line in ax.get_lines() if line.get_label() == "solar irradiance F0")
    given = bands.Fobar > 0
    np.testing.assert_array_equal(irradiance.get_xdata(), bands.fwave[given])
    np.testing.assert_array_equal(irradiance.get_ydata(), bands.Fobar[given])
    (water,) = figure.axes[1].get_lines()
    np.testing.assert_array_equal(water.get_ydata(), bands.aw[bands.aw > 0])
    limit = next(line for line in ax.get_lines() if line.get_label().startswith("visible limit"))
    assert list(limit.get_xdata()) == [720, 720]
    assert f"({bands.nbands_vis} bands)" in limit.get_label()
    labels = [text.get_text() for text in ax.get_legend().get_texts()]
    assert (f"{bands.nbands_ir} infrared bands" in labels) == (bands.nbands_ir > 0)
    assert ax.get_xscale() == "log" and name in ax.get_title()
