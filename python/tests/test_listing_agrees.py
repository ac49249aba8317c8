"""The package's listings, suggestions, sensorless lookups and check agree
with the tool's on every data root that the tests carry: the same names in
the same order, the same categories and counts, the same "did you mean", the
same findings. Both ask the library; the tool runs as a separate process."""

from __future__ import annotations

import json
import os
import re
import subprocess
import warnings
from pathlib import Path
from typing import Any

import pytest

import kesinfo
from conftest import SAMPLE_ROOT, make_root
from test_faces_agree import ROOTS, Told, agree_on_failure, ask, root_id, tool, tool_messages

# The tool judges units with its own units library; the package's check has
# none, so the findings about units are the tool's alone.
UNITS_CODES = {"catalogue.unknown-units", "catalogue.units-not-checked"}

NOTHING = 3
USAGE = 2


@pytest.fixture(params=ROOTS, ids=root_id)
def root(request: pytest.FixtureRequest) -> Path:
    return request.param


def listed_names(told: Told) -> list[str]:
    return [row["name"] for row in told.answer] if told.status == 0 else []


def sensors_to_list(root: Path) -> list[str]:
    rows = tool(root, "sensors").answer
    with_file = [row["name"] for row in rows if row["characteristicsFile"] is not None]
    return with_file + ["SeaWiFS"]


def test_a_sensors_products(root: Path) -> None:
    for sensor in sensors_to_list(root):
        told = tool(root, "products", "--sensor", sensor)
        asked = ask(root, kesinfo.products, sensor)
        if not agree_on_failure(told, asked):
            continue
        assert [p.name for p in asked.answer] == listed_names(told), sensor
        for row, listed in zip(told.answer or [], asked.answer):
            assert row["entry"] == listed.pattern
            assert listed.is_pattern == ("<" in listed.name)
            assert row["productName"] == listed.entry.catalogue_name
            assert row["algorithmName"] == listed.entry.algorithm_name


def filters(root: Path) -> list[tuple[str, str]]:
    # Every category once in another case, one that is none, and searches
    # that hit a name, a description, units and nothing.
    told = tool(root, "products", "--categories")
    found = [row["category"] for row in told.answer] if told.status == 0 else []
    asked = [("--category", c.swapcase()) for c in found if c]
    asked += [("--category", "no such category")]
    asked += [("--search", text) for text in ("CHL", "reflectance", "sr^-1", "<wave", "zzz")]
    return asked


def test_filtered_listings(root: Path) -> None:
    for option, value in filters(root):
        keyword = {option.lstrip("-"): value}
        for sensor in [None, "MODISA"]:
            extra = ["--sensor", sensor] if sensor else []
            told = tool(root, "products", option, value, *extra)
            asked = ask(root, lambda: kesinfo.products(sensor, **keyword))
            if not agree_on_failure(told, asked):
                continue
            assert told.status in (0, NOTHING), told
            rows = told.answer if told.status == 0 else []
            if sensor:
                assert [p.name for p in asked.answer] == listed_names(told), (option, value)
                continue
            # Without a sensor the tool lists each entry by its pattern.
            assert [(r["productName"], r["algorithmName"], r["entry"]) for r in rows] == [
                (p.catalogue_name, p.algorithm_name, pattern) for p, pattern in patterns(root, asked.answer)
            ], (option, value)


def patterns(root: Path, entries: list[kesinfo.Product]) -> list[tuple[kesinfo.Product, str]]:
    """The entries with the pattern the library gives each, found in order in
    the walk (a filtered listing keeps the walk's order)."""
    with kesinfo.data_root(root):
        walked = iter(kesinfo._walk())  # type: ignore[attr-defined]
    return [next((p, pattern) for p, pattern in walked if p == entry) for entry in entries]


def test_categories(root: Path) -> None:
    told = tool(root, "products", "--categories")
    asked = ask(root, kesinfo.categories)
    if not agree_on_failure(told, asked):
        return
    if told.status == NOTHING:
        assert asked.answer == {}
        return
    assert [(row["category"], row["entries"]) for row in told.answer] == list(
        asked.answer.items()
    )


def did_you_mean(names: list[str]) -> str:
    if not names:
        return ""
    if len(names) == 1:
        return f"; did you mean {names[0]}?"
    return "; did you mean " + ", ".join(names[:-1]) + f" or {names[-1]}?"


MISSES = ["chl_oc9", "Rrs_44", "rrs_443", "nonesuch", "chl_ocx9", "Kd490", "x"]


def test_suggestions(root: Path) -> None:
    for sensor in [None, *sensors_to_list(root)]:
        for name in MISSES:
            extra = ["--sensor", sensor] if sensor else []
            told = tool(root, "product", name, *extra)
            asked = ask(root, kesinfo.suggest, name, sensor)
            if told.status != NOTHING:
                continue  # found, a usage error or a fault: no suggestion said
            assert asked.error is None, asked
            miss = tool_messages(told.err)[-1]
            if asked.answer:
                assert miss.endswith(did_you_mean(asked.answer)), (miss, asked.answer)
            else:
                assert "did you mean" not in miss, (miss, sensor, name)


def test_sensorless_lookups(root: Path) -> None:
    # Every sensorless name the walk holds, the default chlorophyll name, a
    # wavelength name and a misspelt one, asked without a sensor.
    walked = ask(root, kesinfo.products)
    names = [p.product_name for p in walked.answer or [] if "-1" not in p.product_name]
    for name in names[:60] + ["chl_ocx", "Rrs_443", "nonesuch"]:
        told = tool(root, "product", name)
        try:
            asked = ask(root, kesinfo.find_product, name)
        except ValueError as error:
            assert told.status == USAGE, (name, told)
            assert "default chlorophyll" in str(error)
            assert "default chlorophyll" in told.err
            continue
        if told.status == 1 and asked.error is None and asked.answer is None:
            continue  # the tool explains the miss from a walk that faults
        if not agree_on_failure(told, asked):
            continue
        if told.status in (NOTHING, USAGE):
            assert asked.answer is None, (name, told)
            continue
        assert asked.answer is not None, name
        assert told.answer["fullProductName"] == asked.answer.product_name
        assert told.answer["sensor"] is None


def finding_row(finding: kesinfo.Finding) -> dict[str, Any]:
    return {
        "file": finding.file,
        "line": finding.line,
        "column": finding.column,
        "severity": finding.severity,
        "code": finding.code,
        "message": finding.message,
    }


def test_check(root: Path) -> None:
    # The tool's JSON answer carries its findings also when errors give it
    # status 1, which the shared helper takes for no answer.
    done = subprocess.run(
        [os.environ["KESINFO_TOOL"], "check", str(root), "--json"],
        capture_output=True,
        text=True,
        check=False,
    )
    assert done.returncode in (0, 1), done.stderr
    report = json.loads(done.stdout)
    expected = [row for row in report["findings"] if row["code"] not in UNITS_CODES]
    found = kesinfo.check(root)
    assert [finding_row(f) for f in found] == expected
    assert sum(f.severity == "error" for f in found) == report["errors"]


def test_check_of_the_current_root_and_refusals(tmp_path: Path) -> None:
    assert kesinfo.check() == kesinfo.check(SAMPLE_ROOT)
    with kesinfo.data_root(tmp_path):
        assert all(f.file and f.code for f in kesinfo.check())
    file = tmp_path / "a file"
    file.write_text("")
    for where in (tmp_path / "missing", file):
        with pytest.raises(kesinfo.CheckError, match=re.escape(f"{where} is not a directory")):
            kesinfo.check(where)
    with pytest.raises(kesinfo.CheckError, match="is not a directory"):
        kesinfo.check("")


def test_findings_follow_what_the_files_hold(tmp_path: Path) -> None:
    broken = make_root(tmp_path, {"common/product.xml": "<products><product"})
    findings = kesinfo.check(broken)
    assert any(
        f.severity == "error" and f.file == "common/product.xml" and f.line > 0 for f in findings
    ), findings
    # The check leaves the library's state alone: the sample root still answers.
    assert kesinfo.find_product("chl_ocx", "MODISA") is not None


@pytest.mark.parametrize(
    "name, candidates",
    [("VIIRS", ["VIIRSN", "VIIRSJ1", "VIIRSJ2"]), ("modis", ["MODIST", "MODISA"]),
     ("MODIS", ["MODIST", "MODISA"])],
)
def test_ambiguous_sensor(name: str, candidates: list[str]) -> None:
    with pytest.raises(kesinfo.AmbiguousSensor) as raised:
        kesinfo.sensor(name)
    assert [s.name for s in raised.value.candidates] == candidates
    assert raised.value.name == name
    assert str(raised.value) == f"{name!r} is the instrument of {len(candidates)} sensors: " + ", ".join(
        candidates
    )
    # The questions that need a sensor refuse it the same way, before asking.
    for question in (
        lambda: kesinfo.find_product("chl_ocx", name),
        lambda: kesinfo.products(name),
        lambda: kesinfo.suggest("chl_oc9", name),
    ):
        with pytest.raises(kesinfo.AmbiguousSensor):
            question()


@pytest.mark.parametrize(
    "name, answer",
    [("MODISA", "MODISA"), ("hmodisa", "MODISA"), ("nosuch", None), ("OCI", "OCI")],
)
def test_a_sensor_that_is_named_answers_as_before(name: str, answer: Any) -> None:
    found = kesinfo.sensor(name)
    assert (found.name if found else None) == answer


def test_warning_for_an_answer_with_a_report_in_a_listing(tmp_path: Path) -> None:
    # A sensor's listing needs its bands: without its file the listing is a
    # fault, as the tool's status 1, never a partial list.
    root = make_root(
        tmp_path,
        {
            "common/product.xml": (
                "<products><product name=\"Rrs\"><units>1</units><category>T</category>"
                "<paramDesignator>wave</paramDesignator>"
                "<algorithm><description>Rrs %d</description></algorithm></product></products>"
            )
        },
    )
    told = tool(root, "products", "--sensor", "SeaWiFS")
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        asked = ask(root, kesinfo.products, "SeaWiFS")
    assert told.status == 1 and asked.error is not None
    assert asked.error in tool_messages(told.err)
