#!/usr/bin/env python3
"""Turns the menu resources (lang/menus.rc) into the C++ table the language library builds menus from.

Syntax: MENU <id> opens a menu, whose bar items follow; POPUP "text" opens a sub-menu and END
closes it (the last END closes the MENU); ITEM <command> "text" [CHECKED]; SEPARATOR.
Lines starting with // are comments. Texts are UTF-8 with the escapes \\" and \\\\.
"""
import re
import sys

sys.path.insert(0, __file__.rsplit('/', 1)[0])
from make_text_table import cxx_literal  # noqa: E402

TOKEN = re.compile(r'\s*(?:"((?:[^"\\]|\\.)*)"|(\S+))')


def tokens(line):
    out, pos = [], 0
    while pos < len(line):
        m = TOKEN.match(line, pos)
        if not m or m.end() == pos:
            break
        pos = m.end()
        if m.group(1) is not None:
            out.append(('str', m.group(1).replace('\\"', '"').replace('\\\\', '\\')))
        elif m.group(2):
            out.append(('word', m.group(2)))
    return out


def parse(path):
    """Returns a list of (menu id, depth, kind, flags, command, text); kind 0 item, 1 popup, 2 separator."""
    entries, menu, depth, seen = [], None, 0, set()
    with open(path, encoding='utf-8') as f:
        for lineno, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith('//'):
                continue
            t = tokens(line)
            word = t[0][1]

            def fail(msg):
                raise ValueError(f'{path}:{lineno}: {msg}')

            if word == 'MENU':
                if menu is not None:
                    fail('MENU inside a menu')
                menu = int(t[1][1])
                if menu in seen:
                    fail(f'menu {menu} defined twice')
                seen.add(menu)
                depth = 0
            elif menu is None:
                fail(f'{word} outside a menu')
            elif word == 'POPUP':
                if len(t) < 2 or t[1][0] != 'str':
                    fail('POPUP needs a text')
                entries.append((menu, depth, 1, 0, 0, t[1][1]))
                depth += 1
            elif word == 'ITEM':
                if len(t) < 3 or t[2][0] != 'str':
                    fail('ITEM needs a command and a text')
                flags = 1 if any(x == ('word', 'CHECKED') for x in t[3:]) else 0
                entries.append((menu, depth, 0, flags, int(t[1][1]), t[2][1]))
            elif word == 'SEPARATOR':
                entries.append((menu, depth, 2, 0, 0, ''))
            elif word == 'END':
                if depth == 0:
                    menu = None
                else:
                    depth -= 1
            else:
                fail(f'unknown word {word}')
    if menu is not None:
        raise ValueError(f'{path}: menu {menu} is not closed')
    return entries


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: make_menu_table.py menus.rc out.cpp')
    try:
        entries = parse(sys.argv[1])
    except (ValueError, IndexError) as e:
        sys.exit(str(e))
    lines = ['// Generated from the menu resources; do not edit.', '#include "lang/MenuTable.h"', '',
             'namespace lang {', '', 'const MenuEntry kMenuTable[] = {']
    for menu, depth, kind, flags, cmd, text in entries:
        lines.append(f'    {{{menu}, {depth}, {kind}, {flags}, {cmd}, {cxx_literal(text)}}},')
    if not entries:
        lines.append('    {0, 0, 0, 0, 0, u""},')
    lines += ['};', '', f'const std::size_t kMenuTableSize = {len(entries)};', '', '}  // namespace lang', '']
    with open(sys.argv[2], 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines))


if __name__ == '__main__':
    main()
