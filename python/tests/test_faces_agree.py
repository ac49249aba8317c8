"""The package and the tool are two faces of one library: on every data root
that the tests carry, they give the same sensors, bands and products, the
same misses, the same faults and the same reports (the keywords and DOIs are
compared in test_tool_agreement.py). The tool runs as a separate process, so
nothing either face keeps can make them agree by accident."""

from __future__ import annotations

import json
import math
import warnings
from dataclasses import dataclass
from pathlib import Path
from typing import Any, Optional

import numpy as np
import pytest

import kesinfo
from conftest import SAMPLE_ROOT, SOURCE_DIR, run_tool

FIXTURES = SOURCE_DIR / "tests" / "tool" / "fixtures"
ROOTS = [SAMPLE_ROOT] + sorted(path for path in FIXTURES.iterdir() if path.is_dir())

# Enough names per sensor to reach every kind of entry of the small roots,
# without a tool process for each of the sample root's hundreds of names.
NAMES_PER_SENSOR = 40


@dataclass
class Told:
    """What the tool said: its status, its JSON answer (None without one) and
    its standard error."""

    status: int
    answer: Optional[Any]
    err: str


def tool(root: Path, *args: str) -> Told:
    done = run_tool(*args, root=root)
    answer = json.loads(done.stdout) if done.returncode == 0 and done.stdout else None
    return Told(done.returncode, answer, done.stderr)


@dataclass
class Asked:
    """What the package said: its answer, or the message of the DataError it
    raised, and the messages of the DataWarnings it issued."""

    answer: Any = None
    error: Optional[str] = None
    warned: tuple[str, ...] = ()


def ask(root: Path, question: Any, *args: Any) -> Asked:
    with kesinfo.data_root(root), warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        try:
            asked = Asked(answer=question(*args))
        except kesinfo.DataError as error:
            asked = Asked(error=error.message)
    data_warning = getattr(kesinfo, "DataWarning", None)
    warned = tuple(
        str(w.message)
        for w in caught
        if data_warning is not None and issubclass(w.category, data_warning)
    )
    asked.warned = warned
    return asked


def tool_messages(err: str) -> list[str]:
    """The messages in the tool's standard error: under --json a fault is one
    JSON document on its line, the library's message its `message`; any other
    message follows the tool's "kesinfo: " prefix and may run over several
    lines."""
    messages: list[str] = []
    continued = False
    for line in err.splitlines():
        if line.startswith("{"):
            messages.append(json.loads(line)["message"])
            continued = False
        elif line.startswith("kesinfo: "):
            messages.append(line[len("kesinfo: ") :])
            continued = True
        elif continued:
            messages[-1] += "\n" + line
    return messages


def agree_on_failure(told: Told, asked: Asked) -> bool:
    """Both faces faulted with the same message, or neither did. True when
    both answered."""
    if asked.error is not None:
        assert told.status == 1, (told, asked)
        assert asked.error in tool_messages(told.err), (told.err, asked.error)
        return False
    assert told.status != 1, (told, asked)
    for message in asked.warned:
        assert message in tool_messages(told.err), (told.err, message)
    return True


def same_number(told: Any, asked: float) -> bool:
    if told is None:
        return not math.isfinite(asked)
    return float(told) == asked


def same_float32(told: Any, asked: float) -> bool:
    if told is None:
        return not math.isfinite(asked)
    return bool(np.float32(told) == np.float32(asked))


def root_id(root: Path) -> str:
    return root.name


@pytest.fixture(params=ROOTS, ids=root_id)
def root(request: pytest.FixtureRequest) -> Path:
    return request.param


def test_sensors_and_bands(root: Path) -> None:
    told = tool(root, "sensors")
    assert told.status == 0
    registry = kesinfo.sensors()
    assert [row["name"] for row in told.answer] == [s.name for s in registry]
    for row, sensor in zip(told.answer, registry):
        assert (row["id"], row["instrument"], row["platform"]) == (
            sensor.id,
            sensor.instrument,
            sensor.platform,
        )
        assert (row["sensorDir"], row["subsensorDir"]) == (sensor.sensor_dir, sensor.subsensor_dir)
        if row["characteristicsFile"] is None:
            continue
        shown = tool(root, "sensor", str(sensor.id), "--all")
        asked = ask(root, sensor.bands)
        if not agree_on_failure(shown, asked):
            continue
        bands = asked.answer
        counts = shown.answer["bandCounts"]
        assert (counts["beforeInfrared"], counts["infrared"], counts["visible"]) == (
            bands.nbands,
            bands.nbands_ir,
            bands.nbands_vis,
        )
        assert len(shown.answer["bands"]) == bands.total
        for i, band in enumerate(shown.answer["bands"]):
            assert band["roundedWavelength"] == bands.iwave[i]
            assert same_float32(band["wavelength"], bands.fwave[i])
            for name in kesinfo.BAND_CONSTANTS:
                assert same_float32(band[name], bands[name][i]), (sensor.name, i, name)


def record_agrees(told: dict[str, Any], product: kesinfo.Product) -> None:
    for c_name, name, _ in kesinfo._FIELDS:  # type: ignore[attr-defined]
        if c_name not in told:
            continue
        value = getattr(product, name)
        if isinstance(value, float):
            assert same_number(told[c_name], value), (c_name, told[c_name], value)
        else:
            assert told[c_name] == value, (c_name, told[c_name], value)


def test_catalogue_walk(root: Path) -> None:
    told = tool(root, "products")
    asked = ask(root, kesinfo.products)
    if told.status == 3:  # the tool's "nothing listed" for an empty walk
        assert asked.answer is None or asked.answer == [] or asked.error is not None
        return
    if not agree_on_failure(told, asked):
        return
    assert len(told.answer) == len(asked.answer)
    for row, product in zip(told.answer, asked.answer):
        record_agrees(row, product)


def sensors_with_characteristics(root: Path) -> list[str]:
    rows = tool(root, "sensors").answer
    return [row["name"] for row in rows if row["characteristicsFile"] is not None]


def test_products_by_name(root: Path) -> None:
    # Every name that the tool lists for a sensor, a misspelt one, one with a
    # wavelength the sensor lacks, and the default chlorophyll name.
    for sensor in sensors_with_characteristics(root) + ["SeaWiFS"]:
        listed = tool(root, "products", "--sensor", sensor)
        names = [row["name"] for row in listed.answer or [] if "<" not in row["name"]]
        names = names[:NAMES_PER_SENSOR] + ["chl_ocx", "Rrs_443", "Rrs_1", "chl_oc9x", "nonesuch"]
        for name in names:
            told = tool(root, "product", name, "--sensor", sensor)
            asked = ask(root, kesinfo.find_product, name, sensor)
            if told.status == 1 and asked.error is None and asked.answer is None:
                # The tool explains a miss from the whole catalogue: the walk
                # may fault where the lookup found nothing.
                walked = ask(root, kesinfo.products)
                assert walked.error is not None and walked.error in tool_messages(told.err)
                continue
            if not agree_on_failure(told, asked):
                continue
            if told.status == 3:
                assert asked.answer is None, (sensor, name)
                continue
            assert told.status == 0
            assert asked.answer is not None, (sensor, name)
            assert told.answer["fullProductName"] == asked.answer.product_name
            record_agrees(told.answer, asked.answer)


def tool_warnings(err: str) -> list[str]:
    """The library's messages that the tool gave as warnings (--json)."""
    documents = [json.loads(line) for line in err.splitlines() if line.startswith("{")]
    return [d["message"] for d in documents if d.get("severity") == "warning"]


def test_reports_on_an_answer_are_warned_alike(root: Path) -> None:
    # Both ways: a report that one face gives as a warning beside its answer
    # the other gives too, word for word, and neither gives one the other
    # lacks (a sensor without its characteristics file, a wavelength name).
    for sensor in ["MODISA", "SeaWiFS"]:
        for name in ["Rrs_443", "Rrs_412", "chl_ocx", "nonesuch"]:
            told = tool(root, "product", name, "--sensor", sensor)
            asked = ask(root, kesinfo.find_product, name, sensor)
            if told.status == 0:
                assert asked.error is None and asked.answer is not None, (sensor, name)
                assert list(asked.warned) == tool_warnings(told.err), (sensor, name)
            else:
                assert tool_warnings(told.err) == [], (sensor, name, told.err)
