"""Many processes sharing one data root get the answers one process gets:
10,000 calls on a Dask cluster of worker processes and on multiprocessing
pools (fork and spawn), each answer held against the same call made here,
serially."""

from __future__ import annotations

import multiprocessing
import os
import time
from pathlib import Path

import pytest

from conftest import SAMPLE_ROOT

TESTS = Path(__file__).resolve().parent
TASKS = 10_000


@pytest.fixture(scope="module")
def reference(monkeypatch_module):
    import scale_calls

    calls = scale_calls.calls(TASKS)
    return calls, [scale_calls.answer(c) for c in calls]


@pytest.fixture(scope="module")
def monkeypatch_module():
    with pytest.MonkeyPatch.context() as patch:
        patch.setenv("KESDATAROOT", str(SAMPLE_ROOT))
        # The workers import the calls by name.
        path = os.environ.get("PYTHONPATH", "")
        patch.setenv("PYTHONPATH", f"{TESTS}{os.pathsep}{path}" if path else str(TESTS))
        yield patch


def test_the_reference_covers_every_kind(reference):
    calls, answers = reference
    assert len(calls) == TASKS
    assert {c[0] for c in calls} == {"product", "bands", "doi", "keywords", "check"}
    assert any(a is not None for c, a in zip(calls, answers) if c[0] == "product")
    assert any(a is None for c, a in zip(calls, answers) if c[0] == "doi")


def test_a_dask_cluster_of_processes_answers_as_one_process(reference):
    distributed = pytest.importorskip("distributed")
    import scale_calls

    calls, expected = reference
    started = time.monotonic()
    with distributed.LocalCluster(
        n_workers=4,
        threads_per_worker=2,
        processes=True,
        host="127.0.0.1",
        dashboard_address=None,
        silence_logs=40,
    ) as cluster, distributed.Client(cluster) as client:
        futures = client.map(scale_calls.answer, calls, pure=False)
        # A worker that hangs ends the test here, not at the suite's timeout.
        distributed.wait(futures, timeout=120)
        got = client.gather(futures)
        workers = len(client.scheduler_info()["workers"])
    assert workers == 4
    mismatched = [i for i, (g, e) in enumerate(zip(got, expected)) if g != e]
    assert mismatched == [], calls[mismatched[0]]
    assert time.monotonic() - started < 120


@pytest.mark.parametrize("method", ["fork", "spawn"])
def test_multiprocessing_pools_answer_as_one_process(reference, method):
    import scale_calls

    calls, expected = reference
    batches = [calls[i : i + 100] for i in range(0, len(calls), 100)]
    context = multiprocessing.get_context(method)
    with context.Pool(4) as pool:
        result = pool.map_async(scale_calls.answers, batches)
        got = [a for batch in result.get(timeout=120) for a in batch]
    mismatched = [i for i, (g, e) in enumerate(zip(got, expected)) if g != e]
    assert len(got) == len(expected)
    assert mismatched == [], calls[mismatched[0]]
