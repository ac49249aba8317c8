"""The package and the kesinfo tool give the same keywords and DOIs: both ask
the library, so on every data root that has the tables (the sample root and
the tool's fixtures) the package's answer equals the tool's JSON answer,
faults included."""

from __future__ import annotations

import json
from pathlib import Path
from typing import Any, Optional

import pytest

import kesinfo
from conftest import SAMPLE_ROOT, SOURCE_DIR, run_tool, tool

FIXTURES = SOURCE_DIR / "tests" / "tool" / "fixtures"
TABLES = ("common/doi.xml", "common/GCMDKeywords.xml")
ROOTS = [SAMPLE_ROOT] + sorted(
    path for path in FIXTURES.iterdir() if all((path / table).is_file() for table in TABLES)
)
FAULT = 1


def package_answer(call: Any) -> tuple[int, Optional[Any]]:
    """A package call as the tool reports it: fault, or the answer."""
    try:
        return 0, call()
    except kesinfo.DataError:
        return FAULT, None


def variants(coordinates: list[str]) -> list[list[str]]:
    """The question itself and near misses of it at each coordinate: other
    case, a minor version, a coordinate the table lacks."""
    lower = [value.lower() for value in coordinates]
    found = [*coordinates[:4], coordinates[4] + ".7"]
    asked = [coordinates, lower, found]
    for step in range(5):
        asked.append(coordinates[:step] + ["MISSING"] + coordinates[step + 1:])
    return asked


@pytest.mark.parametrize("root", ROOTS, ids=lambda root: root.name)
def test_keywords_agree_with_the_tool(root: Path) -> None:
    status, listing = tool("keywords", "--list", root=root)
    suites = [row["suite"] for row in listing] if status == 0 else []
    with kesinfo.data_root(root):
        for suite in suites + ["", "SEPARATED", "MISSING", "oc"]:
            status, answer = tool("keywords", suite, root=root)
            mine, keywords = package_answer(lambda: kesinfo.keywords(suite))
            if status == FAULT:
                assert mine == FAULT, suite
            else:
                assert (mine, keywords) == (0, answer["keywords"] if status == 0 else []), suite
        for row in listing if status == 0 else []:
            assert kesinfo.keywords(row["suite"]) == row["keywords"]


def test_a_keyword_holding_the_separator_stays_whole() -> None:
    with kesinfo.data_root(FIXTURES / "small root"):
        assert kesinfo.keywords("SEPARATED") == [
            "EARTH SCIENCE > OCEANS > OCEAN OPTICS > ABSORPTION; SCATTERING",
            "",
            "EARTH SCIENCE > OCEANS > OCEAN OPTICS > ATTENUATION",
        ]


@pytest.mark.parametrize("root", ROOTS, ids=lambda root: root.name)
def test_dois_agree_with_the_tool(root: Path) -> None:
    status, listing = tool("doi", "--list", root=root)
    fields = ["platform", "sensor", "level", "suite", "version"]
    questions = [[row[field] for field in fields] for row in listing] if status == 0 else []
    if not questions:
        questions = [["Aqua", "MODIS", "L2", "OC", "2022"]]
    with kesinfo.data_root(root):
        for row in listing if status == 0 else []:
            assert kesinfo.doi(*[row[field] for field in fields]) == row["doi"]
        for question in questions:
            for asked in variants(question):
                status, answer = tool("doi", *asked, root=root)
                mine, doi = package_answer(lambda: kesinfo.doi(*asked))
                if status == FAULT:
                    assert mine == FAULT, asked
                else:
                    assert (mine, doi) == (0, answer["doi"] if status == 0 else None), asked


EVERY_ROOT = [SAMPLE_ROOT] + sorted(path for path in FIXTURES.iterdir() if path.is_dir())


def tool_fault_messages(err: str) -> list[str]:
    """The library's messages in the tool's standard error under --json: one
    JSON document per fault or warning, the library's text its `message`."""
    return [json.loads(line)["message"] for line in err.splitlines() if line.startswith("{")]


@pytest.mark.parametrize("root", EVERY_ROOT, ids=lambda root: root.name)
def test_keyword_and_doi_faults_carry_the_same_message(root: Path) -> None:
    # Every root, those without the tables too: a table missing, broken or
    # holding no such row is the same fault, in the same words, in both faces.
    questions = [
        ("keywords", ["oc"], lambda: kesinfo.keywords("oc")),
        ("keywords", ["SEPARATED"], lambda: kesinfo.keywords("SEPARATED")),
        ("doi", ["Aqua", "MODIS", "L2", "OC", "2022"],
         lambda: kesinfo.doi("Aqua", "MODIS", "L2", "OC", "2022")),
    ]
    with kesinfo.data_root(root):
        for subcommand, arguments, call in questions:
            done = run_tool(subcommand, *arguments, root=root)
            try:
                call()
                error: Optional[str] = None
            except kesinfo.DataError as raised:
                error = raised.message
            if error is None:
                assert done.returncode != FAULT, (subcommand, arguments, done.stderr)
            else:
                assert done.returncode == FAULT, (subcommand, arguments, error)
                assert tool_fault_messages(done.stderr) == [error], (subcommand, arguments)
