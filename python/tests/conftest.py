"""Shared helpers: the sample data root, small data roots written per test,
and the kesinfo tool as an independent reader of the same library."""

from __future__ import annotations

import json
import os
import subprocess
import sys
from pathlib import Path
from typing import Any, Optional

import pytest

SOURCE_DIR = Path(__file__).resolve().parents[2]
SAMPLE_ROOT = SOURCE_DIR / "data"
PYTHON_DIR = SOURCE_DIR / "python"

# Every test answers from the sample root unless it switches with data_root().
os.environ["KESDATAROOT"] = str(SAMPLE_ROOT)

import kesinfo  # noqa: E402  (the data root is chosen first)


@pytest.fixture(autouse=True)
def sample_root_around_each_test():
    """Each test starts and ends on the sample root, with nothing cached."""
    kesinfo.reload()
    yield
    assert os.environ.get("KESDATAROOT") == str(SAMPLE_ROOT), "a test left another data root"
    kesinfo.reload()


def make_root(base: Path, files: dict[str, str], name: str = "data root") -> Path:
    """A data root under `base` holding `files` (relative path: text)."""
    root = base / name
    for relative, text in files.items():
        path = root / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    root.mkdir(parents=True, exist_ok=True)
    return root


def catalogue(*products: str) -> str:
    """A product.xml of the given <product> elements."""
    return "<products>\n" + "\n".join(products) + "\n</products>\n"


def product(name: str, designator: Optional[str] = None) -> str:
    """One small product with one unnamed algorithm; `designator` is the text
    of its paramDesignator (such as visible or band), none when None."""
    parameter = f"<paramDesignator>{designator}</paramDesignator>" if designator else ""
    return (
        f'<product name="{name}"><units>1</units><category>Test</category>{parameter}'
        f"<algorithm><description>{name} %d</description></algorithm></product>"
    )


def sensor_file(*wavelengths: float, **constants: list[float]) -> str:
    """A characteristics file with the given band centres and constants."""
    lines = [f"Nbands = {len(wavelengths)}"]
    lines += [f"Lambda({n}) = {w}" for n, w in enumerate(wavelengths, 1)]
    for key, values in constants.items():
        lines += [f"{key}({n}) = {v}" for n, v in enumerate(values, 1)]
    return "\n".join(lines) + "\n"


def run_tool(*args: str, root: Path = SAMPLE_ROOT) -> subprocess.CompletedProcess:
    """Runs the kesinfo tool of this build with --json on `root`, its
    standard output and standard error captured as text."""
    executable = os.environ.get("KESINFO_TOOL")
    if not executable:
        pytest.skip("no kesinfo tool in this build (KESINFO_TOOL)")
    return subprocess.run(
        [executable, "--data-root", str(root), *args, "--json"],
        capture_output=True,
        text=True,
        check=False,
    )


def tool(*args: str, root: Path = SAMPLE_ROOT) -> tuple[int, Optional[Any]]:
    """Runs the kesinfo tool of this build with --json; its exit status and
    its parsed answer (None when it printed none)."""
    done = run_tool(*args, root=root)
    answer = json.loads(done.stdout) if done.returncode == 0 else None
    return done.returncode, answer


def run_python(
    code: str, env: dict[str, str], cwd: Optional[Path] = None
) -> subprocess.CompletedProcess:
    """Runs `code` in a fresh interpreter with exactly `env` added to a
    minimal environment (no KESDATAROOT unless given)."""
    return subprocess.run(
        [sys.executable, "-c", code],
        capture_output=True,
        text=True,
        env=python_environment(env),
        cwd=cwd,
        check=False,
    )


def python_environment(env: dict[str, str]) -> dict[str, str]:
    """A minimal environment for a fresh interpreter with `env` added."""
    environment = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "PYTHONPATH": str(PYTHON_DIR),
        "PYTHONDONTWRITEBYTECODE": "1",
        "MPLBACKEND": "Agg",
        "KESINFO_LIBRARY": os.environ.get("KESINFO_LIBRARY", ""),
        **env,
    }
    return {k: v for k, v in environment.items() if v is not None}
