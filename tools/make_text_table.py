#!/usr/bin/env python3
"""Turns the text catalogue (lang/texts.tsv) into the C++ table the language library looks up.

Catalogue rows: id, simplified Chinese, traditional Chinese, English, Vietnamese, layout.
A row fills the string ids id+0 .. id+3 in that order. The layout column describes the
irregular groups kept as they are:
  gap:N  slot N holds nothing and the later members sit one id further on;
  len:N  only the first N members are stored (the next group starts early);
  fixed, extra, tw:keep  notes for the catalogue's harvester, no effect here.
Flags are separated by commas.
Cells use the escapes \\t \\n \\r \\\\.
"""
import sys

LANGS = 4


def unescape(s):
    out, i = [], 0
    while i < len(s):
        c = s[i]
        if c == '\\' and i + 1 < len(s):
            n = s[i + 1]
            out.append({'t': '\t', 'n': '\n', 'r': '\r', '\\': '\\'}.get(n, '\\' + n))
            i += 2
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def read_catalogue(path):
    """Returns {string id: text}; raises ValueError on a malformed row or an id filled twice."""
    table = {}
    owner = {}
    with open(path, encoding='utf-8') as f:
        for lineno, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            cols = line.split('\t')
            if len(cols) < 1 + LANGS:
                raise ValueError(f'{path}:{lineno}: expected {1 + LANGS} columns, got {len(cols)}')
            base = int(cols[0])
            texts = [unescape(c) for c in cols[1:1 + LANGS]]
            layout = cols[1 + LANGS].strip() if len(cols) > 1 + LANGS else ''
            ids = list(range(base, base + LANGS))
            for flag in filter(None, (f.strip() for f in layout.split(','))):
                if flag.startswith('gap:'):
                    gap = int(flag[4:])
                    ids = [base + k if k < gap else base + k + 1 for k in range(LANGS)]
                elif flag.startswith('len:'):
                    n = int(flag[4:])
                    ids, texts = ids[:n], texts[:n]
                elif flag not in ('fixed', 'extra', 'tw:keep'):
                    raise ValueError(f'{path}:{lineno}: unknown layout {flag!r}')
            for sid, text in zip(ids, texts):
                if sid in table:
                    raise ValueError(f'{path}:{lineno}: string id {sid} already filled by group {owner[sid]}')
                table[sid] = text
                owner[sid] = base
    return table


def cxx_literal(text):
    out = ['u"']
    for ch in text:
        o = ord(ch)
        if ch in '"\\':
            out.append('\\' + ch)
        elif o < 0x20 or o == 0x7f:
            out.append('\\x%02x""' % o)  # split so a following hex digit is not swallowed
        elif ch == '?':
            out.append('\\?')  # no trigraphs
        else:
            out.append(ch)
    out.append('"')
    return ''.join(out)


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: make_text_table.py texts.tsv out.cpp')
    try:
        table = read_catalogue(sys.argv[1])
    except ValueError as e:
        sys.exit(str(e))
    lines = ['// Generated from the text catalogue; do not edit.',
             '#include "lang/TextTable.h"', '', 'namespace lang {', '',
             'const TextEntry kTextTable[] = {']
    for sid in sorted(table):
        text = table[sid]
        units = len(text.encode('utf-16-le')) // 2
        lines.append(f'    {{{sid}, {cxx_literal(text)}, {units}}},')
    if not table:
        lines.append('    {0, u"", 0},')
    lines += ['};', '',
              f'const std::size_t kTextTableSize = {len(table)};', '', '}  // namespace lang', '']
    with open(sys.argv[2], 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines))


if __name__ == '__main__':
    main()
