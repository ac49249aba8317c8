"""The tool names why a data file cannot be opened, beside the library's own
message (which calls any such file "not found"): under --json as the fault's
`cause` and `path`."""

import errno
import json
import os
from pathlib import Path

import pytest

from conftest import run_tool


def _loop(path: Path) -> None:
    path.symlink_to(path)


def _denied(path: Path) -> None:
    path.write_text("<products/>\n")
    path.chmod(0)


CAUSES = [("loop", errno.ELOOP, _loop)]
if os.geteuid() != 0:  # root opens any file whatever its mode
    CAUSES.append(("denied", errno.EACCES, _denied))


@pytest.mark.parametrize("name,error,make", CAUSES, ids=[c[0] for c in CAUSES])
def test_tool_names_the_cause_of_a_catalogue_it_cannot_open(
    tmp_path: Path, name: str, error: int, make
) -> None:
    catalogue = tmp_path / "common" / "product.xml"
    catalogue.parent.mkdir()
    make(catalogue)
    done = run_tool("products", root=tmp_path)
    assert done.returncode == 1
    assert done.stdout == ""
    fault = json.loads(done.stderr)
    assert fault["message"].splitlines()[1] == "    File was not found"
    assert (fault["path"], fault["cause"]) == (str(catalogue), os.strerror(error))


def test_tool_adds_nothing_for_a_missing_catalogue(tmp_path: Path) -> None:
    done = run_tool("products", root=tmp_path)
    assert done.returncode == 1
    assert "cannot open" not in done.stderr
