"""A picture of a sensor's bands: each band's width as a span (its centre
where the file gives no width) over the per-band solar irradiance and
pure-water absorption, the infrared bands and the visible limit marked, and
"illustrative" written in the figure when the values are the bundled
sample's.

    python3 -m kesinfo.plot OCI -o oci.png

matplotlib is imported only here, and only when a picture is drawn.
"""

from __future__ import annotations

import argparse
import os
import sys
from typing import TYPE_CHECKING, Any, Optional, Sequence, Union

import numpy as np
import numpy.typing as npt

import kesinfo

if TYPE_CHECKING:
    from matplotlib.axes import Axes

#: Upper limit of the visible bands in nm, as the library counts them.
VISIBLE_LIMIT_NM = 720
#: The picture's size in inches and its resolution, for the command line.
FIGURE_SIZE = (8.0, 5.0)
DPI = 100


def _sensor(which: Union[kesinfo.Sensor, str, int]) -> kesinfo.Sensor:
    if isinstance(which, kesinfo.Sensor):
        return which
    found = kesinfo.sensor(which)
    if found is None:
        raise ValueError(f"no sensor {which!r} in the registry")
    return found


# Round wavelengths for the ticks of a logarithmic axis.
_TICKS_NM = (300, 400, 500, 600, 700, 800, 1000, 1500, 2000, 3000, 4000, 6000, 8000, 10000, 15000)


# Neighbouring bands are joined by the curves only when their gap is at most
# this many times the sensor's median gap: a line across a gap between
# spectral windows would show values that no band measured.
JOIN_GAPS = 4.0


def _joined(
    wave: npt.NDArray[np.float64], values: npt.NDArray[np.float64]
) -> list[list[tuple[float, float]]]:
    """The segments between neighbouring bands that are not far apart."""
    if len(wave) < 2:
        return []
    gaps = np.diff(wave)
    limit = JOIN_GAPS * float(np.median(gaps))
    return [
        [(wave[i], values[i]), (wave[i + 1], values[i + 1])]
        for i in range(len(gaps))
        if gaps[i] <= limit
    ]


def _curve(
    ax: "Axes",
    wave: npt.NDArray[np.float64],
    values: npt.NDArray[np.float64],
    marker: str,
    color: str,
    label: str,
) -> Any:
    """The values as markers, joined where the bands lie close; the joins are
    a collection, so the axes' lines are the curves alone."""
    from matplotlib.collections import LineCollection

    (points,) = ax.plot(wave, values, marker, linestyle="none", color=color, markersize=2.5,
                        label=label)  # fmt: skip
    ax.add_collection(LineCollection(_joined(wave, values), colors=color, linewidths=1))
    return points


def _colour_axis(ax: "Axes", side: str, color: str) -> None:
    ax.yaxis.label.set_color(color)
    ax.tick_params(axis="y", colors=color)
    ax.spines[side].set_color(color)


def _bundled_sample(sensor: kesinfo.Sensor, eval: bool) -> bool:
    """Whether the sensor's characteristics come from the bundled sample root
    (whose values are partly illustrative), by the file the library reads."""
    from . import _native

    bundled = kesinfo.bundled_data_root()
    if bundled is None:
        return False
    with _native.data_session():
        path = _native.decode(
            _native.lib.kesinfoCharacteristicsFile(sensor.id, _native.EVAL_TREE if eval else 0)
        )
        _native.lib.kesinfoClearFault()
    if path is None:
        return False
    root = os.path.realpath(bundled)
    return os.path.commonpath([root, os.path.realpath(path)]) == root


def _log_wavelength_axis(ax: "Axes", low: float, high: float) -> None:
    from matplotlib.ticker import NullFormatter

    ax.set_xscale("log")
    # Round ticks inside the range, no two closer than a tenth of its width.
    least = np.log10(high / low) / 10
    ticks: list[int] = []
    for tick in _TICKS_NM:
        if low * 0.9 <= tick <= high * 1.1 and (not ticks or np.log10(tick / ticks[-1]) >= least):
            ticks.append(tick)
    ax.set_xticks(ticks, [str(t) for t in ticks])
    ax.xaxis.set_minor_formatter(NullFormatter())


def bands(
    sensor: Union[kesinfo.Sensor, str, int], ax: Optional["Axes"] = None, *, eval: bool = False
) -> "Axes":
    """Draws the sensor's bands on ``ax`` (a new figure's axes when None) and
    returns the axes: solar irradiance F0 on the left axis, pure-water
    absorption on a logarithmic right axis, each band's width as a span (its
    centre as a line when it has none), the infrared bands shaded and the
    visible limit dashed."""
    sensor = _sensor(sensor)
    b = sensor.bands(eval=eval)
    if ax is None:
        import matplotlib.pyplot as plt

        _, ax = plt.subplots(figsize=FIGURE_SIZE)

    wave = b.fwave.astype(float)
    infrared = np.arange(b.total) >= b.nbands
    logarithmic = bool(b.total and wave.max() > 4 * max(wave.min(), 1.0))
    if logarithmic:
        _log_wavelength_axis(ax, wave.min(), wave.max())

    # Each band as its width says, a thin centre line where it gives none.
    on_x = ax.get_xaxis_transform()
    widths = np.array([row.width or 0.0 for row in b.rows], dtype=float)
    wide = widths > 0
    handles = []
    for kind, color, chosen in (("band", "0.55", ~infrared), ("infrared band", "tab:red", infrared)):
        if (chosen & wide).any():
            spans = [(c - w / 2, w) for c, w in zip(wave[chosen & wide], widths[chosen & wide])]
            handles.append(
                ax.broken_barh(spans, (0, 1), transform=on_x, facecolors=color, alpha=0.18,
                               label=f"{kind} width (FWHM)")
            )  # fmt: skip
        if (chosen & ~wide).any():
            handles.append(
                ax.vlines(wave[chosen & ~wide], 0, 1, transform=on_x, colors=color,
                          linewidths=0.6, alpha=0.6, label=f"{kind} centre")
            )  # fmt: skip
    if b.total:
        # The spans' axes transform leaves autoscaling blind to them.
        low, high = float((wave - widths / 2).min()), float((wave + widths / 2).max())
        margin = (high / low) ** 0.03 if logarithmic and low > 0 else None
        if margin is not None:
            ax.set_xlim(low / margin, high * margin)
        else:
            ax.set_xlim(low - 0.03 * (high - low + 1), high + 0.03 * (high - low + 1))
    if infrared.any():
        handles.append(
            ax.axvspan(wave[infrared].min(), wave[infrared].max(), color="tab:red", alpha=0.05,
                       label=f"{b.nbands_ir} infrared bands")
        )  # fmt: skip
    handles.append(
        ax.axvline(VISIBLE_LIMIT_NM, color="tab:green", linestyle="--", linewidth=1.2,
                   label=f"visible limit {VISIBLE_LIMIT_NM} nm ({b.nbands_vis} bands)")
    )  # fmt: skip

    # A constant left at 0 is one that the file does not give (as for
    # thermal bands): it is left out rather than drawn as a value.
    irradiance = b.Fobar.astype(float)
    given = irradiance > 0
    handles.append(
        _curve(ax, wave[given], irradiance[given], "o", "tab:orange", "solar irradiance F0")
    )
    ax.set_xlabel("wavelength (nm, logarithmic scale)" if logarithmic else "wavelength (nm)")
    ax.set_ylabel("F0 (mW cm$^{-2}$ µm$^{-1}$)")
    ax.set_ylim(bottom=0)
    _colour_axis(ax, "left", "tab:orange")

    absorption = b.aw.astype(float)
    given = absorption > 0
    if given.any():
        right = ax.twinx()
        handles.append(
            _curve(right, wave[given], absorption[given], "s", "tab:blue",
                   "pure-water absorption aw")
        )  # fmt: skip
        right.set_yscale("log")
        right.set_ylabel("aw (m$^{-1}$, logarithmic scale)")
        _colour_axis(right, "right", "tab:blue")
        right.spines["left"].set_color("tab:orange")

    tree = ", evaluation tree" if eval else ""
    sample = _bundled_sample(sensor, eval)
    # The sample's note takes a line of its own between the title and the
    # plot, so that a long title cannot run into it.
    ax.set_title(f"{sensor.name} ({sensor.instrument} on {sensor.platform}{tree}): {b.total} bands",
                 pad=14 if sample else 6)  # fmt: skip
    if sample:
        # Above the plot's right end, below the one title, over no data.
        ax.text(1.0, 1.01, "illustrative sample data (F0 measured)", transform=ax.transAxes,
                ha="right", va="bottom", fontsize="x-small", color="0.4")  # fmt: skip
    ax.legend(handles=handles, loc="upper center", bbox_to_anchor=(0.5, -0.16), ncol=3,
              fontsize="small", frameon=False)  # fmt: skip
    return ax


def main(argv: Optional[Sequence[str]] = None) -> int:
    parser = argparse.ArgumentParser(
        prog="python3 -m kesinfo.plot",
        description="Draw a sensor's bands over its solar irradiance and pure-water absorption.",
    )
    parser.add_argument("sensor", help="sensor name, alias or id, such as OCI or MODISA")
    parser.add_argument("-o", "--output", help="output file (default: SENSOR.png); the "
                        "extension chooses the format")  # fmt: skip
    parser.add_argument("--eval", action="store_true", help="read the evaluation tree")
    parser.add_argument("--data-root", help="data root directory (overrides KESDATAROOT)")
    args = parser.parse_args(argv)

    from matplotlib.figure import Figure

    def draw() -> str:
        sensor = kesinfo.sensor(int(args.sensor) if args.sensor.isdigit() else args.sensor)
        if sensor is None:
            raise ValueError(f"no sensor {args.sensor!r} in the registry")
        output = args.output or f"{sensor.name.lower()}.png"
        figure = Figure(figsize=FIGURE_SIZE, dpi=DPI, layout="tight")
        bands(sensor, figure.subplots(), eval=args.eval)
        figure.savefig(output, dpi=DPI)
        return output

    try:
        if args.data_root:
            with kesinfo.data_root(args.data_root):
                output = draw()
        else:
            output = draw()
    except (ValueError, kesinfo.DataError) as error:
        print(f"{parser.prog}: {error}", file=sys.stderr)
        return 1
    print(os.path.abspath(output))
    return 0


if __name__ == "__main__":
    sys.exit(main())
