"""The package across a process's life: the interpreter exiting while a
daemon thread is in a loop of calls, and worker processes forked while a
thread is busy in calls. Each is a race, so each runs many rounds, every
round in a fresh interpreter."""

from __future__ import annotations

import subprocess
import sys
import textwrap

from conftest import SAMPLE_ROOT, python_environment, run_python

# A daemon thread that never stops calling: lookups, a walk, bands, DOIs and
# reloads, so that the exit meets it anywhere in a call or between two. One
# round runs first in the main thread, so that the modules the calls import
# (numpy, for the bands) are imported before any exit: a daemon thread still
# importing while the interpreter finalizes can crash CPython 3.11 itself (in
# its import lock, freed by then), whatever the modules are.
BUSY = textwrap.dedent(
    """
    import threading, kesinfo

    def calls():
        kesinfo.find_product("Rrs_443", "MODISA")
        kesinfo.reload()
        kesinfo.sensor("MODISA").bands()
        kesinfo.doi("aqua", "modis", "L2", "oc", "2022")
        len(kesinfo.products())

    def busy():
        while True:
            calls()

    calls()
    for _ in range({threads}):
        threading.Thread(target=busy, daemon=True).start()
    """
)

EXIT_WHILE_BUSY = BUSY + textwrap.dedent(
    """
    import atexit, time

    # A handler that calls the library while the daemon threads still run.
    atexit.register(lambda: print("at exit:", kesinfo.find_product("chl_ocx", "MODISA").product_name))
    time.sleep({pause} / 1000)
    print("main done", flush=True)
    """
)


def test_the_interpreter_exits_cleanly_while_a_daemon_thread_calls():
    rounds = 40
    environment = {"KESDATAROOT": str(SAMPLE_ROOT)}
    # Started together, so that the rounds overlap and the machine stays busy.
    runs = [
        subprocess.Popen(
            [sys.executable, "-c", EXIT_WHILE_BUSY.format(threads=1 + r % 3, pause=r % 7)],
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            text=True,
            env=python_environment(environment),
        )
        for r in range(rounds)
    ]
    outcomes = []
    for process in runs:
        out, err = process.communicate(timeout=120)
        outcomes.append((process.returncode, out, err))
    expected = (0, "main done\nat exit: chl_ocx\n", "")
    assert [o for o in outcomes if o != expected] == []


# Workers forked one at a time while a thread of the parent is busy in calls:
# each worker's first answer comes within a second of its start. A worker
# that inherited a lock held by the busy thread would never answer.
FORKED_WORKERS = BUSY + textwrap.dedent(
    """
    import multiprocessing, os, time
    from concurrent.futures import ProcessPoolExecutor

    started = None

    def note_start():
        global started
        started = time.monotonic()

    def answer():
        name = kesinfo.find_product("chl_ocx", "MODISA").product_name
        keywords = len(kesinfo.keywords("OC")) > 0
        return name, keywords, time.monotonic() - started

    fork = multiprocessing.get_context("fork")
    slow = []
    for round in range({rounds}):
        with ProcessPoolExecutor(1, mp_context=fork, initializer=note_start) as pool:
            try:
                name, keywords, took = pool.submit(answer).result(timeout=10)
            except Exception as error:  # a hung or broken worker
                print(f"round {{round}}: {{error!r}}", flush=True)
                for worker in multiprocessing.active_children():
                    worker.kill()  # it holds the output's pipe open
                os._exit(1)
        if (name, keywords) != ("chl_ocx", True) or took > 1.0:
            slow.append((round, name, keywords, round(took, 3)))
    print("slow or wrong:", slow)
    """
)


def test_forked_workers_answer_at_once_while_a_thread_is_busy_in_calls():
    done = run_python(FORKED_WORKERS.format(threads=1, rounds=100), {"KESDATAROOT": str(SAMPLE_ROOT)})
    assert (done.returncode, done.stdout, done.stderr) == (0, "slow or wrong: []\n", "")


def test_the_package_lock_is_free_in_a_child_forked_inside_a_data_root_block(tmp_path):
    # The forking thread itself holds the package's lock (a data_root() block):
    # the child must still find it usable, and the parent keeps its block.
    code = textwrap.dedent(
        f"""
        import os, kesinfo
        with kesinfo.data_root({str(SAMPLE_ROOT)!r}):
            pid = os.fork()
            if pid == 0:
                os._exit(0 if kesinfo.find_product("chl_ocx", "MODISA") is not None else 1)
            _, status = os.waitpid(pid, 0)
            print("child", os.waitstatus_to_exitcode(status))
            print("parent", kesinfo.find_product("chl_ocx", "MODISA").product_name)
        """
    )
    done = run_python("import signal; signal.alarm(20)\n" + code, {"KESDATAROOT": str(SAMPLE_ROOT)})
    assert (done.returncode, done.stdout, done.stderr) == (0, "child 0\nparent chl_ocx\n", "")
