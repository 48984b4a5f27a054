#!/usr/bin/env python3
"""Drives the sequence explorer (explorer.js) through voyanta-sim.

  explore.py run  --sim BIN [--seeds 1,2,3|100-199] [--steps N] [--weights W] [--jobs J] [--out DIR]
  explore.py soak --sim BIN [--seed S] [--steps N] [--minutes M] [--weights W] [--out DIR]

`run` runs each seed on a fresh root; a violation is shrunk (steps dropped
while the same check still fails) and written as a scenario file that
`voyanta-sim --headless --script FILE` runs alone. Exit code 1 when any seed
failed. `soak` runs seeds S, S+1, ... (N steps each) until M minutes have
passed (at least one), and prints steps per second, the violations, and the
process's resident memory, open descriptors and threads at its first and
last sample and every 1,000 steps. For each seed it measures the growth of
the three over the second half of its steps (per 1,000 steps, between the
lowest samples of that half's first and last fifths) and judges it
against --rss-growth-kb, --fd-growth and --thread-growth (see
tests/README.md, "Long runs"); exit code 1 when a seed broke a bound or
had a violation.

Weights: "family=w,..." over explorer.js's defaults. The word "random" in
the list draws each seed's weights from the seed (each family 0 to 3 times
its default, about one in five left out, the login never); "dominant"
draws one or two families that outweigh all the others together. Weights
named beside the word win over the draw (scripts/soak's "kill=0"). Each
seed prints the weights it ran with; a shrunk scenario keeps them. Each
run ends with the steps of each family that ran (not skipped).

The environment of the test suites (plug-in path, network tools) is taken
as it is; the explorer's own settings are added.
"""
import argparse
import concurrent.futures
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ENGINE = os.path.join(HERE, "explorer.js")
RUN_TIMEOUT_S = 600
MAX_JOBS = 4  # explorer processes at once: other builds share the machine


def sample(pid):
    """Resident memory (kB), open descriptors and threads of a process."""
    try:
        status = open("/proc/%d/status" % pid).read()
        rss = int(re.search(r"VmRSS:\s+(\d+)", status).group(1))
        threads = int(re.search(r"Threads:\s+(\d+)", status).group(1))
        fds = len(os.listdir("/proc/%d/fd" % pid))
        return {"rssKB": rss, "fds": fds, "threads": threads}
    except (OSError, AttributeError):
        return None


# What a seed's second half may grow by, per 1,000 steps (tests/README.md, "Long runs").
RSS_GROWTH_KB = 200
FD_GROWTH = 1.0
THREAD_GROWTH = 0.5
# Before about 5,000 steps the caches are still filling: a seed's second half
# is judged from 10,000 steps on.
JUDGED_STEPS = 10000


def growth(samples, key):
    """Growth of samples[i][1][key] per 1,000 steps: from the lowest sample of the first fifth of
    the samples to the lowest of the last fifth. A descriptor or a page held for a moment (a
    command running, a peak of the collector) lifts single samples, never a fifth's lowest."""
    n = max(1, len(samples) // 5)
    head, tail = samples[:n], samples[-n:]
    span = (sum(x[0] for x in tail) - sum(x[0] for x in head)) / float(n)
    low = lambda part: min(x[1][key] for x in part)
    return 1000.0 * (low(tail) - low(head)) / span if span > 0 else 0.0


def judge(args, seed, steps, samples):
    """Prints the growth over the second half of a seed's steps; False when a bound is broken."""
    half = [x for x in samples if x[0] >= steps // 2]
    if steps < JUDGED_STEPS or len(half) < 3:
        print("soak: seed %d: growth not judged (%d steps with %d samples in the second half; it takes %d steps)"
              % (seed, steps, len(half), JUDGED_STEPS), flush=True)
        return True
    bounds = (("rssKB", "rss", "kB", args.rss_growth_kb), ("fds", "descriptors", "", args.fd_growth),
              ("threads", "threads", "", args.thread_growth))
    parts, broken = [], []
    for key, name, unit, bound in bounds:
        g = growth(half, key)
        parts.append("%s %+.1f%s (bound %g)" % (name, g, unit and " " + unit, bound))
        if g > bound:
            broken.append(name)
    print("soak: seed %d: growth per 1000 steps over steps %d-%d: %s: %s"
          % (seed, half[0][0], half[-1][0], ", ".join(parts),
             "UNBOUNDED " + ", ".join(broken) if broken else "bounded"), flush=True)
    return not broken


class Result:
    def __init__(self):
        self.code = None
        self.violation = None   # the violation's text
        self.step = None
        self.plan = None
        self.lines = []
        self.samples = []       # (step, sample)
        self.steps = 0
        self.restarts = 0
        self.seconds = 0.0
        self.families = {}      # family: [steps run, steps planned]


def run_once(sim, env_extra, plan=None, sampling=False, verbose=False):
    """One voyanta-sim run of the explorer on a fresh root."""
    root = tempfile.mkdtemp(prefix="voyanta-explore-")
    # The explorer starts again with the plug-in's settings it needs.
    env = dict(os.environ)
    env.update(env_extra)
    if plan is not None:
        with open(os.path.join(root, "plan.json"), "w") as f:
            json.dump(plan, f)
        env["EXPLORE_PLAN_FILE"] = "plan.json"
    result = Result()
    started = time.monotonic()
    proc = subprocess.Popen([sim, "--headless", "--script", ENGINE, "--root", root], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
    try:
        for line in proc.stdout:
            line = line.rstrip("\n")
            result.lines.append(line)
            if verbose:
                print(line, flush=True)
            m = re.match(r"explore: sample step (\d+)", line)
            if m:
                result.steps = int(m.group(1)) + 1
                if sampling:
                    result.samples.append((int(m.group(1)), sample(proc.pid)))
            m = re.match(r"explore: VIOLATION at step (\d+) (\{.*?\}): (.*)$", line)
            if m:
                result.step = int(m.group(1))
                result.violation = m.group(3)
                result.steps = result.step + 1
            m = re.match(r"explore: (\d+) steps, (\d+) restarts", line)
            if m:
                result.steps = int(m.group(1))
                result.restarts = int(m.group(2))
            if line.startswith("explore: families ran "):
                result.families = json.loads(line[len("explore: families ran "):])
            if line.startswith("explore: plan "):
                result.plan = json.loads(line[len("explore: plan "):])
        result.code = proc.wait(timeout=RUN_TIMEOUT_S)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        shutil.rmtree(root, ignore_errors=True)
    result.seconds = time.monotonic() - started
    if result.code not in (0, 3) and result.violation is None:
        # A crash or an error of the script is a violation as well.
        result.violation = "voyanta-sim ended with %d: %s" % (result.code, " | ".join(result.lines[-5:]))
    return result


def signature(violation):
    """What stays the same of a violation while its sequence shrinks."""
    text = re.sub(r"\[\]", "(none)", violation)
    text = re.sub(r"\[.*?\]|\{.*?\}|\"[^\"]*\"|\d+", "", text)
    return re.sub(r"\s+", " ", text).strip()[:60]


def shrink(sim, env_extra, plan, violation, budget_s=180):
    """Drops steps (halves, quarters, ... single steps) while the same check fails."""
    want = signature(violation)
    deadline = time.monotonic() + budget_s
    runs = 0

    def fails(candidate):
        nonlocal runs
        runs += 1
        r = run_once(sim, env_extra, plan=candidate)
        return r.violation is not None and signature(r.violation) == want, r

    best = plan
    best_violation = violation
    n = 2
    while len(best) >= 2 and time.monotonic() < deadline:
        chunk = max(1, len(best) // n)
        reduced = False
        for start in range(0, len(best), chunk):
            candidate = best[:start] + best[start + chunk:]
            if not candidate:
                continue
            ok, r = fails(candidate)
            if ok:
                # The failing run ends at its violation: the rest is not needed.
                best = candidate[: r.step + 1] if r.step is not None else candidate
                best_violation = r.violation
                n = max(n - 1, 2)
                reduced = True
                break
            if time.monotonic() >= deadline:
                break
        if not reduced:
            if chunk == 1:
                break
            n = min(n * 2, len(best))
    return best, best_violation, runs


def write_scenario(path, seed, plan, violation, weights, skip):
    engine = open(ENGINE).read()
    with open(path, "w") as f:
        f.write("// The explorer's shrunk sequence of seed %s (weights %s), %d steps; it failed with:\n"
                % (seed, weights or "default", len(plan)))
        f.write("//   %s\n" % violation.replace("\n", " "))
        if skip:
            f.write("var EXPLORE_SETTINGS = %s;\n" % json.dumps({"EXPLORE_SKIP": skip}))
        f.write("var EXPLORE_PLAN = [\n%s\n];\n" % ",\n".join("    " + json.dumps(s) for s in plan))
        f.write(engine)


def report_failure(args, seed, r, env, out=print):
    out("explore: seed %s failed at step %s: %s" % (seed, r.step, r.violation))
    for line in r.lines:
        if line.startswith("explore: last steps") or line.startswith("  "):
            out(line)
    if r.plan is None:
        return
    shrink_env = {k: v for k, v in env.items() if k in ("EXPLORE_WEIGHTS", "EXPLORE_SKIP")}
    plan, violation, runs = shrink(args.sim, shrink_env, r.plan, r.violation, args.shrink_seconds)
    out("explore: shrunk to %d steps in %d runs:" % (len(plan), runs))
    for i, s in enumerate(plan):
        out("  %d %s" % (i, json.dumps(s)))
    os.makedirs(args.out, exist_ok=True)
    path = os.path.join(args.out, "explore_seed%s.js" % seed)
    write_scenario(path, seed, plan, violation, env.get("EXPLORE_WEIGHTS", ""), args.skip)
    out("explore: scenario %s (voyanta-sim --headless --script %s)" % (path, path))


def default_weights():
    """The families and their default weights, as explorer.js's FAMILIES lists them."""
    text = open(ENGINE).read()
    block = re.search(r"var FAMILIES = \{(.*?)\n\};", text, re.S).group(1)
    return dict((m.group(1), float(m.group(2))) for m in re.finditer(r"^\s*(\w+):\s*([\d.]+)", block, re.M))


def draw_weights(mode, seed):
    """A seed's own weights: "random" scales each family by 0..3 (some left
    out), "dominant" gives one or two families more than all the others."""
    r = random.Random("%s:%d" % (mode, seed))
    base = default_weights()
    names = sorted(base)
    if mode == "random":
        # A login is never left out: nearly every other family needs someone signed in.
        return {k: 0 if k != "login" and r.random() < 0.2 else round(base[k] * r.choice([0.5, 1, 1.5, 2, 2.5, 3]), 1)
                for k in names}
    w = dict(base)
    total = sum(base.values())
    for k in r.sample(names, r.choice([1, 2])):
        w[k] = round(total * r.choice([1, 2, 4]), 1)
    return w


def seed_weights(args, seed):
    """The EXPLORE_WEIGHTS text of a seed: the draw (if asked) with the named weights over it."""
    parts = [p.strip() for p in args.weights.split(",") if p.strip()]
    modes = [p for p in parts if p in ("random", "dominant")]
    named = [p for p in parts if p not in modes]
    if not modes:
        return ",".join(named)
    drawn = draw_weights(modes[-1], seed)
    for p in named:
        k, _, v = p.partition("=")
        drawn[k.strip()] = v.strip()
    return ",".join("%s=%s" % (k, ("%g" % v) if isinstance(v, float) else v) for k, v in sorted(drawn.items()))


def weight_env(args, seed):
    env = {}
    weights = seed_weights(args, seed)
    if weights:
        env["EXPLORE_WEIGHTS"] = weights
    if args.skip:
        env["EXPLORE_SKIP"] = args.skip
    return env


def parse_seeds(text):
    """"1,2,3" and ranges "100-199"."""
    seeds = []
    for part in [p.strip() for p in text.split(",") if p.strip()]:
        a, _, b = part.partition("-")
        seeds.extend(range(int(a), int(b) + 1) if b else [int(a)])
    return seeds


def cmd_run(args):
    lock = threading.Lock()
    totals = {"steps": 0, "seconds": 0.0, "failed": 0}
    families = {}
    started = time.monotonic()

    def one(seed):
        lines = []
        env = dict(weight_env(args, seed), EXPLORE_SEED=str(seed), EXPLORE_STEPS=str(args.steps))
        r = run_once(args.sim, env, verbose=args.verbose)
        weights = " (weights %s)" % env["EXPLORE_WEIGHTS"] if "EXPLORE_WEIGHTS" in env else ""
        if r.violation is None:
            lines.append("explore: seed %d: %d steps, %d kills and restarts, no violation (%.1f s)%s"
                         % (seed, r.steps, r.restarts, r.seconds, weights))
        else:
            if weights:
                lines.append("explore: seed %d%s" % (seed, weights))
            report_failure(args, seed, r, env, lines.append)
        with lock:
            totals["steps"] += r.steps
            totals["seconds"] += r.seconds
            totals["failed"] += r.violation is not None
            for k, (done, planned) in r.families.items():
                families.setdefault(k, [0, 0])
                families[k][0] += done
                families[k][1] += planned
            print("\n".join(lines), flush=True)

    jobs = max(1, min(args.jobs, MAX_JOBS))
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for f in [pool.submit(one, seed) for seed in parse_seeds(args.seeds)]:
            f.result()
    wall = time.monotonic() - started
    print("explore: %d steps, %.0f steps/s, %d violation(s)"
          % (totals["steps"], totals["steps"] / max(totals["seconds"], 1e-6), totals["failed"]))
    if families:
        print("explore: steps run of those planned, by family (seeds without a violation): " + ", ".join(
            "%s %d/%d" % (k, v[0], v[1]) for k, v in sorted(families.items())))
    if jobs > 1:
        print("explore: %d runs at once: %.0f s in all, %.0f steps/s together" % (jobs, wall, totals["steps"] / max(wall, 1e-6)))
    return 1 if totals["failed"] else 0


def cmd_soak(args):
    started = time.monotonic()
    seed = args.seed
    steps = 0
    seconds = 0.0
    violations = []
    unbounded = []
    first = last = None
    while True:
        env = dict(weight_env(args, seed), EXPLORE_SEED=str(seed), EXPLORE_STEPS=str(args.steps))
        r = run_once(args.sim, env, sampling=True, verbose=args.verbose)
        steps += r.steps
        seconds += r.seconds
        # One sample every 100 steps; the one of the last step may be taken while the process ends.
        samples = [s for s in r.samples if s[1] and s[0] % 100 == 0]
        if samples:
            print("soak: seed %d: %d steps in %.1f s; at step %d %s; at step %d %s"
                  % (seed, r.steps, r.seconds, samples[0][0], json.dumps(samples[0][1]),
                     samples[-1][0], json.dumps(samples[-1][1])), flush=True)
            trend = [x for x in samples if x[0] % 1000 == 0 or x is samples[-1]]
            print("soak: seed %d by step: %s" % (seed, ", ".join(
                "%d: %d kB/%d fd/%d thr" % (x[0], x[1]["rssKB"], x[1]["fds"], x[1]["threads"]) for x in trend)),
                flush=True)
            if not judge(args, seed, r.steps, samples):
                unbounded.append(seed)
            if first is None:
                first = samples[0]
            last = samples[-1]
        if r.violation is not None:
            violations.append((seed, r, env))
            print("soak: seed %d: violation at step %s: %s%s" % (seed, r.step, r.violation,
                  " (weights %s)" % env["EXPLORE_WEIGHTS"] if "EXPLORE_WEIGHTS" in env else ""), flush=True)
        seed += 1
        if time.monotonic() - started >= args.minutes * 60:
            break
    print("soak: %d steps over %d seed(s) in %.0f s: %.0f steps/s, %d violation(s)"
          % (steps, seed - args.seed, seconds, steps / max(seconds, 1e-6), len(violations)))
    if first:
        print("soak: start (step %d of seed %d): rss %d kB, %d descriptors, %d threads"
              % (first[0], args.seed, first[1]["rssKB"], first[1]["fds"], first[1]["threads"]))
        print("soak: end   (step %d of seed %d): rss %d kB, %d descriptors, %d threads"
              % (last[0], seed - 1, last[1]["rssKB"], last[1]["fds"], last[1]["threads"]))
    if unbounded:
        print("soak: growth beyond its bound at seed(s) %s" % ", ".join(str(x) for x in unbounded))
    for s, r, env in violations:
        if args.shrink:
            report_failure(args, s, r, env)
    return 1 if violations or unbounded else 0


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = p.add_subparsers(dest="command", required=True)
    for name in ("run", "soak"):
        q = sub.add_parser(name)
        q.add_argument("--sim", required=True, help="the voyanta-sim program")
        q.add_argument("--steps", type=int, default=300 if name == "run" else 10000)
        q.add_argument("--weights", default="",
                       help="family=weight,... (see explorer.js); \"random\" or \"dominant\" draws them per seed")
        q.add_argument("--skip", default="", help="combinations left out, name,... (see explorer.js)")
        q.add_argument("--out", default=os.path.join(tempfile.gettempdir(), "voyanta-explore"),
                       help="where shrunk scenario files go")
        q.add_argument("--shrink-seconds", type=float, default=180)
        q.add_argument("--verbose", action="store_true")
    sub.choices["run"].add_argument("--seeds", default="1,2,3", help="seeds: 1,2,3 and ranges 100-199")
    sub.choices["run"].add_argument("--jobs", type=int, default=1, help="seeds run at once (at most %d)" % MAX_JOBS)
    sub.choices["soak"].add_argument("--seed", type=int, default=1)
    sub.choices["soak"].add_argument("--minutes", type=float, default=0)
    sub.choices["soak"].add_argument("--shrink", action="store_true", help="shrink each violation")
    sub.choices["soak"].add_argument("--rss-growth-kb", type=float, default=RSS_GROWTH_KB,
                                     help="resident memory a seed's second half may grow by, kB per 1000 steps")
    sub.choices["soak"].add_argument("--fd-growth", type=float, default=FD_GROWTH,
                                     help="open descriptors it may grow by, per 1000 steps")
    sub.choices["soak"].add_argument("--thread-growth", type=float, default=THREAD_GROWTH,
                                     help="threads it may grow by, per 1000 steps")
    args = p.parse_args()
    return cmd_run(args) if args.command == "run" else cmd_soak(args)


if __name__ == "__main__":
    sys.exit(main())
