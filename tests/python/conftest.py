"""Fixtures of the Python module's tests: the mock PLM server and the hvkweb program."""
import json
import os
import select
import subprocess
import time

import pytest

BIN_DIR = os.environ["HVKWEB_BIN_DIR"]
CONTEXT = "ctx-demo"
# The sample graphs that mockplm serves without --data.
KNOWN_IDS = [
    "2D6C1A9E00004F1866A1B0C300000101",
    "2D6C1A9E00004F1866A1B0C300000103",
    "7F0E3B5200002C4A66A1B0C400000202",
    "B94D72E100003E7766A1B0C500000301",
]
UNKNOWN_ID = "00000000000000000000000000000999"


class RunningServer:
    def __init__(self, *options):
        self.process = subprocess.Popen([os.path.join(BIN_DIR, "mockplm"), "--port", "0", *options],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        ready, _, _ = select.select([self.process.stdout], [], [], 10)
        line = self.process.stdout.readline() if ready else ""
        if not line.startswith("listening on "):
            self.stop()
            raise RuntimeError("mockplm did not say where it listens: " + repr(line))
        self.url = line.split(" ", 2)[2].strip()

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(timeout=10)


@pytest.fixture(scope="session")
def server():
    running = RunningServer()
    yield running.url
    running.stop()


@pytest.fixture
def slow_server():
    running = RunningServer("--delay", "300")
    yield running.url
    running.stop()


def hvkweb_jsonl(*arguments):
    """The answers of `hvkweb versions --format jsonl`, as dicts by id."""
    done = subprocess.run([os.path.join(BIN_DIR, "hvkweb"), "versions", "--format", "jsonl", *arguments],
                          capture_output=True, text=True, timeout=60, check=False)
    assert done.returncode == 0, done.stderr
    return {line["id"]: line for line in map(json.loads, done.stdout.splitlines())}


def record(server_url, folder, ids):
    done = subprocess.run([os.path.join(BIN_DIR, "hvkweb"), "record", "--out", str(folder), "--server", server_url,
                           "--security-context", CONTEXT, *ids], capture_output=True, text=True, timeout=60,
                          check=False)
    assert done.returncode == 0, done.stderr


def as_cli_line(identifier, answer):
    """A record in the shape of one jsonl line, to compare with the command's."""
    return {"id": identifier, "versions": None if answer.versions is None else list(answer.versions),
            "firstVersionOfGraph": answer.first_version_of_graph, "isFirstVersion": answer.is_first_version,
            "error": answer.error}


def wait_until(condition, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.01)
    return False
