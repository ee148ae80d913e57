"""A real Prometheus for the tests: started on a free loopback port with its
own data folder, scraping the given targets every second, asked through its
HTTP API. Also a plain scrape of an endpoint and promtool's check of it."""
import json
import os
import subprocess
import time
import urllib.parse
import urllib.request

from ports import free_port

PROMETHEUS = "/usr/bin/prometheus"
PROMTOOL = "/usr/bin/promtool"


class Prometheus:
    def __init__(self, work, jobs, interval="1s"):
        """jobs: {job name: [host:port, ...]}."""
        self.port = free_port()
        config = os.path.join(work, "prometheus.yml")
        with open(config, "w") as f:
            f.write(scrape_config(jobs, interval))
        self.log = open(os.path.join(work, "prometheus.log"), "w")
        self.proc = subprocess.Popen(
            [PROMETHEUS, f"--config.file={config}", f"--storage.tsdb.path={os.path.join(work, 'tsdb')}",
             f"--web.listen-address=127.0.0.1:{self.port}"],
            stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.time() + 60
        while time.time() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError(f"prometheus ended with {self.proc.returncode}; see {self.log.name}")
            try:
                with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/-/ready", timeout=2) as r:
                    if r.status == 200:
                        return
            except OSError:
                pass
            time.sleep(0.2)
        raise RuntimeError("prometheus was not ready within 60 s")

    def query(self, promql):
        """The instant vector as {frozenset(labels.items()): value}."""
        url = f"http://127.0.0.1:{self.port}/api/v1/query?" + urllib.parse.urlencode({"query": promql})
        with urllib.request.urlopen(url, timeout=10) as r:
            body = json.load(r)
        if body.get("status") != "success":
            raise RuntimeError(f"{promql}: {body}")
        return {frozenset(s["metric"].items()): float(s["value"][1]) for s in body["data"]["result"]}

    def wait_for(self, promql, predicate, seconds=30):
        """Asks until predicate(result) holds; the last result either way."""
        deadline = time.time() + seconds
        result = {}
        while time.time() < deadline:
            result = self.query(promql)
            if predicate(result):
                return result
            time.sleep(0.5)
        return result

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.log.close()


def scrape_config(jobs, interval):
    lines = ["global:", f"  scrape_interval: {interval}", f"  scrape_timeout: {interval}", "scrape_configs:"]
    for job, targets in jobs.items():
        lines += [f"  - job_name: {job}", "    static_configs:",
                  "      - targets: [" + ", ".join(f"'{t}'" for t in targets) + "]"]
    return "\n".join(lines) + "\n"


def by_label(result, label):
    """{value of label: sample} of an instant vector."""
    return {dict(k).get(label, ""): v for k, v in result.items()}


def scrape(port, path="/metrics", timeout=10):
    """(seconds taken, body) of one GET."""
    start = time.monotonic()
    with urllib.request.urlopen(f"http://127.0.0.1:{port}{path}", timeout=timeout) as r:
        body = r.read().decode()
    return time.monotonic() - start, body


def promtool_check(text):
    """promtool's lint of an exposition: (passed, what it said)."""
    proc = subprocess.run([PROMTOOL, "check", "metrics"], input=text, capture_output=True, text=True, timeout=60)
    return proc.returncode == 0, (proc.stdout + proc.stderr).strip()
