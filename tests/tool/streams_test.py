"""What the kesinfo tool does when its answer cannot be written: a full disk
or a closed standard output is a lost answer (status 1 and a message); a
reader that went away ends it quietly, as SIGPIPE would, also when SIGPIPE is
ignored.

usage: streams_test.py TOOL DATA_ROOT
"""
import os
import signal
import subprocess
import sys

tool, data = sys.argv[1], sys.argv[2]
env = dict(os.environ, KESDATAROOT=data)
failures = 0


def check(name, ok, detail):
    global failures
    if not ok:
        failures += 1
        print(f"FAIL {name}: {detail}")
    else:
        print(f"ok   {name}")


def run(args, stdout, ignore_sigpipe=False):
    def child():
        if ignore_sigpipe:
            signal.signal(signal.SIGPIPE, signal.SIG_IGN)
        else:
            signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    return subprocess.run([tool] + args, stdout=stdout, stderr=subprocess.PIPE, env=env,
                          preexec_fn=child, close_fds=False)


# A full disk: the answers, small and large, text and JSON.
for args in (["sensors"], ["products", "--json"], ["product", "chl_ocx", "--sensor", "MODISA"]):
    with open("/dev/full", "wb") as full:
        p = run(args, full)
    check(f"full disk: {' '.join(args)}",
          p.returncode == 1 and
          p.stderr == b"kesinfo: cannot write to standard output: No space left on device\n",
          f"status {p.returncode}, stderr {p.stderr!r}")

# A closed standard output.
for args in (["sensors"], ["keywords", "OC", "--json"]):
    p = subprocess.run(["bash", "-c", 'exec "$@" >&-', "bash", tool] + args,
                       stderr=subprocess.PIPE, env=env)
    check(f"closed output: {' '.join(args)}",
          p.returncode == 1 and
          p.stderr == b"kesinfo: cannot write to standard output: Bad file descriptor\n",
          f"status {p.returncode}, stderr {p.stderr!r}")

# A pipe whose reader is gone before the tool writes, with SIGPIPE ignored
# and with its default action: no message either way.
for ignore in (True, False):
    for args in (["products"], ["sensor", "OCI", "--json"]):
        read_end, write_end = os.pipe()
        os.close(read_end)
        p = run(args, write_end, ignore_sigpipe=ignore)
        os.close(write_end)
        check(f"closed pipe ({'ignored' if ignore else 'default'} SIGPIPE): {' '.join(args)}",
              p.returncode == -signal.SIGPIPE and p.stderr == b"",
              f"status {p.returncode}, stderr {p.stderr!r}")

sys.exit(1 if failures else 0)
