#!/usr/bin/env python3
"""One run of every benchmark held to a goal, two programs at a time on two cores, each ratio on
one line (medians of five repetitions, processor time).

    python3 bench/ratio_set.py [BIN_DIR] [CORE_A] [CORE_B]

BIN_DIR defaults to build-rel/bin, the cores to 6 and 7.
"""
import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile

BIN = sys.argv[1] if len(sys.argv) > 1 else 'build-rel/bin'
CORES = [int(c) for c in sys.argv[2:4]] or [6, 7]
PROGRAMS = ['bench_quotes', 'bench_trade_panel', 'bench_kline_chart', 'bench_tick_chart',
            'bench_tick_list', 'bench_board', 'bench_grid', 'bench_formula', 'bench_trade_quotes']
UNIT_MS = {'ns': 1e-6, 'us': 1e-3, 'ms': 1.0, 's': 1e3}


def medians(program, core, folder):
    out = os.path.join(folder, program + '.json')
    subprocess.run(['taskset', '-c', str(core), os.path.join(BIN, program), '--benchmark_repetitions=5',
                    '--benchmark_report_aggregates_only=true', '--benchmark_out_format=json',
                    '--benchmark_out=' + out],
                   env=dict(os.environ, QT_QPA_PLATFORM='offscreen'), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    with open(out) as f:
        return {b['run_name']: b for b in json.load(f)['benchmarks'] if b.get('aggregate_name') == 'median'}


def main():
    found = {}
    with tempfile.TemporaryDirectory() as folder:
        for i in range(0, len(PROGRAMS), len(CORES)):
            with concurrent.futures.ThreadPoolExecutor(len(CORES)) as pool:
                runs = {p: pool.submit(medians, p, c, folder) for p, c in zip(PROGRAMS[i:], CORES)}
                for p, run in runs.items():
                    found[p] = run.result()

    def ms(program, name):
        b = found[program][name]
        return b['cpu_time'] * UNIT_MS[b['time_unit']]

    def ratio(program, path, baseline):
        return ms(program, path) / ms(program, baseline)

    k, t, l = 'bench_kline_chart', 'bench_tick_chart', 'bench_tick_list'
    figures = {
        'quotes': ratio('bench_quotes', 'BM_QuotesIntoStores', 'BM_PlainDecodeBaseline'),
        'panel': ratio('bench_trade_panel', 'BM_PanelQuoteFlush', 'BM_SameFiguresWithoutWindows'),
        'kfull/direct': ratio(k, 'BM_FullRepaint', 'BM_DirectDrawBaseline'),
        'kfull_ms': ms(k, 'BM_FullRepaint'),
        'klive/full': ratio(k, 'BM_LiveQuoteRepaint', 'BM_FullRepaint'),
        'tnew/full': ratio(t, 'BM_TickNewTickAppended', 'BM_TickFullRepaint'),
        'tfull/direct': ratio(t, 'BM_TickFullRepaint', 'BM_TickDirectDrawBaseline'),
        'lnew/full': ratio(l, 'BM_NewTickAppended', 'BM_FullRepaint'),
        'lfull/direct': ratio(l, 'BM_FullRepaint', 'BM_DirectDrawBaseline'),
        'board': ratio('bench_board', 'BM_BoardChangedRows/500', 'BM_DirectDrawOfTheChangedCells/500'),
        'grid1k': found['bench_grid']['BM_GridUpdateAndRepaint/1000']['ratio_vs_floor'],
        'grid10k': found['bench_grid']['BM_GridUpdateAndRepaint/10000']['ratio_vs_floor'],
    }
    for f in ['MACD', 'KDJ', 'RSI', 'BOLL']:
        figures[f] = ratio('bench_formula', 'BM_Engine_' + f, 'BM_Loop_' + f)
    figures['reprice'] = ratio('bench_trade_quotes', 'BM_QuoteFlushIntoTradeSide', 'BM_PlainProfitBaseline')
    print(' '.join(f'{name}={value:.3g}' for name, value in figures.items()), f'load={os.getloadavg()[0]:.1f}',
          flush=True)


main()
