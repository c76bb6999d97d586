#!/usr/bin/env python3
"""The quote path's and the trade panel's ratios under one kind of neighbour load at a time: each
load runs on every other core while the two programs run on one core, three times each (medians
of five repetitions, processor time), and a plain arithmetic loop on that core shows how much
slower the core itself became.

    python3 bench/neighbour_loads.py [BIN_DIR] [CORE] [RUNS]

BIN_DIR defaults to build-rel/bin, CORE to 7, RUNS to 3. Tells apart what a neighbour takes from
the memory system (copies, scattered writes) from what it costs the machine as a whole (starting
processes, as a build does all the time).
"""
import os
import random
import signal
import subprocess
import sys
import tempfile
import time
import json

BIN = sys.argv[1] if len(sys.argv) > 1 else 'build-rel/bin'
CORE = int(sys.argv[2]) if len(sys.argv) > 2 else 7
RUNS = int(sys.argv[3]) if len(sys.argv) > 3 else 3
UNIT_MS = {'ns': 1e-6, 'us': 1e-3, 'ms': 1.0, 's': 1e3}


def arithmetic():
    x = 1
    while True:
        x = (x * 48271 + 11) % 2147483647


def copy():
    a = bytearray(64 << 20)
    while True:
        bytes(a)


def scatter():
    a = bytearray(32 << 20)
    block = bytes(4096)
    r = random.Random(1)
    while True:
        for _ in range(1000):
            o = r.randrange(0, len(a) - 4096) & ~63
            a[o:o + 4096] = block


def spawn():
    while True:
        subprocess.run(['/bin/true'])


LOADS = {'none': None, 'arithmetic': arithmetic, 'copy': copy, 'scatter': scatter, 'spawn': spawn}


def start(load):
    others = [c for c in sorted(os.sched_getaffinity(0)) if c != CORE]
    children = []
    for c in others:
        pid = os.fork()
        if pid == 0:
            os.sched_setaffinity(0, {c})
            signal.signal(signal.SIGTERM, signal.SIG_DFL)
            try:
                load()
            finally:
                os._exit(0)
        children.append(pid)
    return children


def stop(children):
    for pid in children:
        os.kill(pid, signal.SIGTERM)
    for pid in children:
        os.waitpid(pid, 0)


def core_ms():
    """Processor time of a fixed arithmetic loop on the measured core."""
    code = 'import time\nt=time.thread_time()\nx=1\nfor _ in range(2000000): x=(x*48271+11)%2147483647\nprint(time.thread_time()-t)'
    out = subprocess.run(['taskset', '-c', str(CORE), sys.executable, '-c', code], capture_output=True, text=True,
                         check=True).stdout
    return float(out) * 1e3


def ratio(program, path, baseline, folder):
    out = os.path.join(folder, program + '.json')
    subprocess.run(['taskset', '-c', str(CORE), os.path.join(BIN, program), '--benchmark_repetitions=5',
                    '--benchmark_report_aggregates_only=true', '--benchmark_filter=^(' + path + '|' + baseline + ')$',
                    '--benchmark_out_format=json', '--benchmark_out=' + out],
                   env=dict(os.environ, QT_QPA_PLATFORM='offscreen'), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    with open(out) as f:
        found = {b['run_name']: b['cpu_time'] * UNIT_MS[b['time_unit']]
                 for b in json.load(f)['benchmarks'] if b.get('aggregate_name') == 'median'}
    return found[path], found[baseline]


def main():
    with tempfile.TemporaryDirectory() as folder:
        for name, load in LOADS.items():
            children = start(load) if load else []
            try:
                time.sleep(2)
                for _ in range(RUNS):
                    qp, qb = ratio('bench_quotes', 'BM_QuotesIntoStores', 'BM_PlainDecodeBaseline', folder)
                    pp, pb = ratio('bench_trade_panel', 'BM_PanelQuoteFlush', 'BM_SameFiguresWithoutWindows', folder)
                    print(f'{name:10} core={core_ms():.0f}ms quotes={qp / qb:.2f} ({qp:.3f}/{qb:.3f} ms) '
                          f'panel={pp / pb:.2f} ({pp * 1e3:.0f}/{pb * 1e3:.0f} us)', flush=True)
            finally:
                stop(children)


main()
