"""The Python sides of bench_python: one question asked again and again, each time when the
benchmark says so, each time told back in seconds.

    versions.py client-live URL CONTEXT IDS_FILE      hvkweb.Client(URL, CONTEXT).versions(ids)
    versions.py client-replay FOLDER IDS_FILE         hvkweb.Client.replay(FOLDER).versions(ids)
    versions.py urllib URL CONTEXT IDS_FILE CSRF_PATH GRAPH_TARGET CONTEXT_HEADER
                                                      the same exchange with urllib and json

It prints "ready" once set up, then for each line "run" on its input one line: the seconds
the question took (time.perf_counter), or "error: why". It ends at the end of its input.
"""
import collections
import json
import sys
import time
import urllib.request

Record = collections.namedtuple("Record", "versions first_version_of_graph is_first_version error")


def read_ids(path):
    with open(path, encoding="ascii") as lines:
        return [line.strip() for line in lines if line.strip()]


class UrllibQuestion:
    """CSRF GET, POST of the graph request, the answer parsed, a dict of records by id."""

    def __init__(self, url, context, ids, paths):
        self.url = url
        self.context = context
        self.ids = ids
        # The paths and the context header's name, as the module spells them.
        self.csrf_path, self.graph_target, self.context_header = paths

    def __call__(self):
        with urllib.request.urlopen(urllib.request.Request(self.url + self.csrf_path), timeout=300) as answer:
            csrf = json.loads(answer.read())["csrf"]
            cookie = answer.headers["Set-Cookie"].split(";", 1)[0]
        body = '{ "graphRequests":[' + ",".join('{"id": "%s"}' % i for i in self.ids) + "] }"
        request = urllib.request.Request(self.url + self.graph_target, data=body.encode(), method="POST", headers={
            "Accept": "application/json", "Content-Type": "application/json", csrf["name"]: csrf["value"],
            self.context_header: self.context, "Cookie": cookie})
        with urllib.request.urlopen(request, timeout=300) as answer:
            graphs = json.loads(answer.read())["graphs"]
        of_graph = {}
        for graph in graphs:
            versions = tuple(version["id"] for version in graph["versions"])
            firsts = [version["id"] for version in graph["versions"] if not version.get("ancestors")]
            for version in versions:
                of_graph[version] = (versions, firsts)
        records = {}
        for identifier in self.ids:
            versions, firsts = of_graph.get(identifier, (None, []))
            records[identifier] = Record(versions, firsts[0] if firsts else None, identifier in firsts, None)
        return records


def question(arguments):
    kind = arguments[0]
    if kind == "urllib":
        url, context, ids_file = arguments[1:4]
        ids = read_ids(ids_file)
        return UrllibQuestion(url, context, ids, arguments[4:7]), len(ids)
    import hvkweb  # only the module's sides need it
    if kind == "client-live":
        url, context, ids_file = arguments[1:]
        ids = read_ids(ids_file)
        # One request for all the ids, as the other sides send.
        client = hvkweb.Client(url, context, batch=len(ids), timeout=300)
        return (lambda: client.versions(ids)), len(ids)
    if kind == "client-replay":
        folder, ids_file = arguments[1:]
        ids = read_ids(ids_file)
        client = hvkweb.Client.replay(folder)
        return (lambda: client.versions(ids)), len(ids)
    raise SystemExit("unknown side: " + kind)


def main():
    ask, count = question(sys.argv[1:])
    print("ready", flush=True)
    for line in sys.stdin:
        if line.strip() != "run":
            break
        try:
            start = time.perf_counter()
            records = ask()
            seconds = time.perf_counter() - start
            first = next(iter(records.values()))
            if len(records) != count or first.error is not None or not first.versions:
                print("error: the answers are not those asked for", flush=True)
                continue
            # The answers go before the next run, outside its time.
            del records
            print(repr(seconds), flush=True)
        except Exception as error:  # noqa: BLE001 - told to the benchmark, which stops
            print("error: " + str(error).replace("\n", " "), flush=True)


if __name__ == "__main__":
    main()
