"""The Python module answers as the hvkweb command does, and fails as plainly."""
import dataclasses
import itertools
import threading
import time

import pytest

import hvkweb
from conftest import CONTEXT, KNOWN_IDS, UNKNOWN_ID, as_cli_line, hvkweb_jsonl, record


ASKED = KNOWN_IDS + [UNKNOWN_ID]


def test_version_is_the_project_version():
    assert hvkweb.__version__.count(".") == 2


def test_live_answers_equal_the_command(server):
    with hvkweb.Client(server, CONTEXT) as client:
        answers = client.versions(ASKED)
    assert list(answers) == ASKED
    expected = hvkweb_jsonl("--server", server, "--security-context", CONTEXT, *ASKED)
    for identifier in ASKED:
        assert as_cli_line(identifier, answers[identifier]) == expected[identifier], identifier
    assert answers[UNKNOWN_ID].error is not None
    assert answers[KNOWN_IDS[0]].is_first_version is True


def test_replay_answers_equal_the_command(server, tmp_path):
    record(server, tmp_path, ASKED)
    answers = hvkweb.Client.replay(str(tmp_path)).versions(ASKED)
    expected = hvkweb_jsonl("--replay", str(tmp_path), *ASKED)
    assert {i: as_cli_line(i, a) for i, a in answers.items()} == expected


def test_records_are_frozen(server):
    answer = hvkweb.Client(server, CONTEXT).versions(KNOWN_IDS[:1])[KNOWN_IDS[0]]
    with pytest.raises(dataclasses.FrozenInstanceError):
        answer.versions = ()


def test_a_generator_of_ids_is_asked_in_its_order(server):
    client = hvkweb.Client(server, CONTEXT, batch=1)
    answers = client.versions(identifier for identifier in reversed(KNOWN_IDS))
    assert list(answers) == list(reversed(KNOWN_IDS))
    assert all(answer.error is None for answer in answers.values())


def test_all_first_versions_are_those_of_the_fetched_graphs(server):
    client = hvkweb.Client(server, CONTEXT)
    with pytest.raises(hvkweb.UsageError):
        client.all_first_versions()
    answers = client.versions(KNOWN_IDS)
    firsts = client.all_first_versions()
    assert isinstance(firsts, tuple)
    assert all(answer.error is None for answer in answers.values())
    # The sample's three graphs each begin with their version ending in 01.
    assert sorted(firsts) == sorted(["2D6C1A9E00004F1866A1B0C300000101", "7F0E3B5200002C4A66A1B0C400000201",
                                     "B94D72E100003E7766A1B0C500000301"])


@pytest.mark.parametrize("ids, error", [
    ([1], TypeError),
    (["ok", None], TypeError),
    (["a b"], ValueError),
    ([""], ValueError),
    (5, TypeError),
    ("2D6C1A9E00004F1866A1B0C300000101", TypeError),
])
def test_bad_ids_fail_before_any_traffic(ids, error):
    # No server listens there: an error other than the expected one would be an exchange.
    client = hvkweb.Client("http://127.0.0.1:9/plm", CONTEXT, timeout=1)
    with pytest.raises(error):
        client.versions(ids)


@pytest.mark.parametrize("arguments, error", [
    ({"timeout": 0}, ValueError),
    ({"batch": 0}, ValueError),
    ({"batch": "3"}, TypeError),
    ({"max_answer": -1}, ValueError),
])
def test_bad_settings_fail_at_once(arguments, error):
    with pytest.raises(error):
        hvkweb.Client("http://127.0.0.1:9/plm", CONTEXT, **arguments)


def test_a_bad_server_address_is_a_usage_error():
    with pytest.raises(hvkweb.UsageError) as raised:
        hvkweb.Client("ftp://nowhere", CONTEXT)
    assert isinstance(raised.value, hvkweb.Error)
    assert raised.value.message.startswith("server: ")


def test_a_refused_context_is_an_exchange_error(server):
    with pytest.raises(hvkweb.ExchangeError) as raised:
        hvkweb.Client(server, "not-the-context").versions(KNOWN_IDS)
    assert raised.value.code.startswith("0x")
    assert raised.value.status == 403
    assert raised.value.server_message == "invalid security context"
    assert raised.value.server_message in raised.value.message
    assert raised.value.message


def test_no_server_is_an_exchange_error_with_a_cause():
    with pytest.raises(hvkweb.ExchangeError) as raised:
        hvkweb.Client("http://127.0.0.1:9/plm", CONTEXT, timeout=2).versions(KNOWN_IDS)
    assert raised.value.status is None
    assert raised.value.cause


def test_ids_the_recording_lacks_are_a_replay_error(server, tmp_path):
    record(server, tmp_path, KNOWN_IDS[:1])
    with pytest.raises(hvkweb.ReplayError) as raised:
        hvkweb.Client.replay(str(tmp_path)).versions([UNKNOWN_ID])
    assert raised.value.message


def test_a_client_from_another_thread_is_refused(server):
    client = hvkweb.Client(server, CONTEXT)
    caught = []
    worker = threading.Thread(target=lambda: caught.append(_error_of(lambda: client.versions(KNOWN_IDS))))
    worker.start()
    worker.join(timeout=30)
    assert not worker.is_alive()
    assert isinstance(caught[0], hvkweb.UsageError)
    assert "thread" in caught[0].message


def _error_of(call):
    try:
        call()
    except Exception as error:  # noqa: BLE001 - the test looks at whatever it raised
        return error
    return None


def test_two_threads_with_their_own_clients(slow_server):
    results = {}
    ticks = []
    stop = threading.Event()

    def ask(name):
        results[name] = hvkweb.Client(slow_server, CONTEXT).versions(KNOWN_IDS)

    def tick():
        # Runs Python code only while the askers left the interpreter lock free.
        while not stop.is_set() and len(ticks) < 100000:
            ticks.append(1)
            stop.wait(0.001)

    ticker = threading.Thread(target=tick)
    ticker.start()
    workers = [threading.Thread(target=ask, args=(name,)) for name in ("a", "b")]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join(timeout=60)
    stop.set()
    ticker.join(timeout=10)
    assert all(not worker.is_alive() for worker in workers)
    assert results["a"] == results["b"]
    assert all(answer.error is None for answer in results["a"].values())
    # The mock server waits 300 ms before each answer: the lock was released meanwhile.
    assert len(ticks) > 50


def test_a_profile_fills_what_the_arguments_leave_none(server, tmp_path, monkeypatch):
    folder = tmp_path / "hvkweb"
    folder.mkdir()
    (folder / "config.toml").write_text(
        f'[profiles.dev]\nserver = "{server}"\nsecurity-context = "{CONTEXT}"\nbatch = 1\n')
    (folder / "config.toml").chmod(0o600)
    monkeypatch.setenv("XDG_CONFIG_HOME", str(tmp_path))
    answers = hvkweb.Client(None, profile="dev").versions(KNOWN_IDS)
    assert all(answer.error is None for answer in answers.values())
    # An argument wins over the profile.
    with pytest.raises(hvkweb.ExchangeError):
        hvkweb.Client(None, "not-the-context", profile="dev").versions(KNOWN_IDS)
    with pytest.raises(hvkweb.UsageError) as raised:
        hvkweb.Client(None, profile="prod")
    assert "prod" in raised.value.message


def _run_together(bodies, seconds=60):
    """Runs each body on a thread of its own, released at once; answers what each returned or raised."""
    barrier = threading.Barrier(len(bodies), timeout=seconds)
    outcomes = [None] * len(bodies)

    def run(index, body):
        barrier.wait()
        try:
            outcomes[index] = ("returned", body())
        except Exception as error:  # noqa: BLE001 - the test looks at whatever it raised
            outcomes[index] = ("raised", error)

    workers = [threading.Thread(target=run, args=(i, body)) for i, body in enumerate(bodies)]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join(timeout=seconds)
    assert all(not worker.is_alive() for worker in workers)
    return outcomes


def _timed(call):
    def body():
        start = time.monotonic()
        answer = call()
        return start, time.monotonic(), answer
    return body


def test_clients_of_four_threads_ask_at_the_same_time(slow_server):
    # The server waits 300 ms before each of the two answers of a question.
    asked = [KNOWN_IDS[i:] + KNOWN_IDS[:i] for i in range(4)]
    outcomes = _run_together([_timed(lambda ids=ids: hvkweb.Client(slow_server, CONTEXT).versions(ids))
                              for ids in asked])
    assert [kind for kind, _ in outcomes] == ["returned"] * 4, outcomes
    intervals = [(start, end) for _, (start, end, _) in outcomes]
    for (a_start, a_end), (b_start, b_end) in itertools.combinations(intervals, 2):
        assert a_start < b_end and b_start < a_end, intervals
    # A question waits at least 600 ms: four taking turns would need 2.4 s, so a shorter span
    # shows that questions ran at the same time, not only that they waited at the same time.
    assert max(end for _, end in intervals) - min(start for start, _ in intervals) < 3 * 0.6, intervals
    expected = hvkweb_jsonl("--server", slow_server, "--security-context", CONTEXT, *KNOWN_IDS)
    for ids, (_, (_, _, answers)) in zip(asked, outcomes):
        assert list(answers) == ids
        assert {i: as_cli_line(i, a) for i, a in answers.items()} == {i: expected[i] for i in ids}


def test_a_live_and_a_replay_client_at_once_keep_their_own_settings(slow_server, tmp_path, monkeypatch):
    recorded = KNOWN_IDS[:2]
    record(slow_server, tmp_path, recorded)
    # The process's replay variables name a folder without a recording: neither client follows them.
    monkeypatch.setenv("RBK_ODT_IN", "1")
    monkeypatch.setenv("TST_WEBMANAGER_CREATEFORODT", "1")
    monkeypatch.setenv("RBK_ODT_REC", str(tmp_path / "elsewhere"))
    live_done = threading.Event()
    live_ids = KNOWN_IDS[2:]

    def live():
        try:
            return hvkweb.Client(slow_server, CONTEXT).versions(live_ids)
        finally:
            live_done.set()

    def replay():
        # Asks again and again while the live question runs, at most 500 times.
        client = hvkweb.Client.replay(str(tmp_path))
        answers = []
        while len(answers) < 500 and (not answers or not live_done.is_set()):
            answers.append(client.versions(recorded))
        return answers

    (live_kind, live_answers), (replay_kind, replay_answers) = _run_together([live, replay])
    assert live_kind == "returned", live_answers
    assert replay_kind == "returned", replay_answers
    monkeypatch.delenv("RBK_ODT_IN")
    expected_live = hvkweb_jsonl("--server", slow_server, "--security-context", CONTEXT, *live_ids)
    assert {i: as_cli_line(i, a) for i, a in live_answers.items()} == expected_live
    expected_replay = hvkweb_jsonl("--replay", str(tmp_path), *recorded)
    assert len(replay_answers) > 1
    for answers in replay_answers:
        assert {i: as_cli_line(i, a) for i, a in answers.items()} == expected_replay


def test_each_client_tells_the_failure_of_its_own_exchanges(slow_server):
    # The refused client's story comes from its own exchanges, not from the other's answers.
    outcomes = _run_together([lambda: hvkweb.Client(slow_server, "not-the-context").versions(KNOWN_IDS),
                              lambda: hvkweb.Client(slow_server, CONTEXT).versions(KNOWN_IDS),
                              lambda: hvkweb.Client(slow_server, CONTEXT).versions(KNOWN_IDS)])
    kind, error = outcomes[0]
    assert kind == "raised" and isinstance(error, hvkweb.ExchangeError), error
    assert error.status == 403
    assert error.server_message == "invalid security context"
    for kind, answers in outcomes[1:]:
        assert kind == "returned", answers
        assert all(answer.error is None for answer in answers.values())


@pytest.mark.parametrize("asked", [list(reversed(KNOWN_IDS)), KNOWN_IDS[1:3], KNOWN_IDS[:1]])
def test_a_replay_answers_recorded_ids_asked_in_another_order_or_fewer(server, tmp_path, asked):
    record(server, tmp_path, KNOWN_IDS)
    answers = hvkweb.Client.replay(str(tmp_path)).versions(asked)
    assert list(answers) == asked
    expected = hvkweb_jsonl("--replay", str(tmp_path), *asked)
    assert {i: as_cli_line(i, a) for i, a in answers.items()} == expected
    assert all(answer.error is None for answer in answers.values())
