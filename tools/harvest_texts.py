#!/usr/bin/env python3
"""Gathers the interface texts quoted in the design documents into the text catalogue.

usage: harvest_texts.py SOURCE_DIR [--catalogue lang/texts.tsv] [--report FILE] [--dry-run]

SOURCE_DIR holds the Markdown documents (every *.md is read). A text is recognised where a
string id of the language library's runs is
  - followed by its wording:  8264 ("登录" / "Login"),  9230 "确定"/"OK",  26692 "主站名称" ("Station");
  - named after a text keyword: "text 13631", "texts 12037, 12041 or 12045", "caption 10441";
  - the cell of a table column headed as a text id, with the wording in the Chinese/English columns.

The catalogue keeps one row per group: id, simplified Chinese, traditional Chinese, English,
Vietnamese, layout. Quoted wording always wins; cells the documents do not quote keep what the
catalogue already holds (our own translations). Traditional Chinese is converted from the
simplified text with OpenCC (s2twp) unless the row's layout says "tw:keep"; a row whose layout
says "fixed" is kept as it stands (its wording is described, not quoted), and one that says
"extra" is kept although no document names it.
"""
import argparse
import collections
import glob
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_text_table import unescape  # noqa: E402

# The id runs the library's string tables occupy; other numbers are commands, controls, messages.
# Numbers of the runs that are not texts: formula words quoted beside their token ids.
NOT_TEXTS = {9350}
RUNS = [(7000, 14251), (15460, 22319), (23256, 27017), (33481, 33484)]
LANGS = ('zh', 'tw', 'en', 'vi')

CJK = re.compile(r'[\u3400-\u9fff]')
VIET = re.compile(r'[ăâđêôơưĂÂĐÊÔƠƯạảấầẩẫậắằẳẵặẹẻẽếềểễệỉịọỏốồổỗộớờởỡợụủứừửữựỳỵỷỹ]', re.I)
QUOTE = r'"(?:[^"\\\n]|\\.)*"|“[^”\n]*”'
NUM = r'(?<![\w.+#/-])(\d{4,5})(?![\w.%])'
KEYWORD = re.compile(
    r'\b(?:[Tt]exts?(?: ids?)?|[Cc]aptions?|[Tt]itles?|[Tt]ips?|[Ll]abels?|[Pp]rompts?|[Hh]eaders?|'
    r'[Ss]tring(?: ids?)?|[Tt]ext id)\s*$')
SEP = re.compile(r'\s*(?:,|;|/|\band\b|\bor\b|,\s*and|,\s*or|\bthen\b)\s*')


def in_run(n):
    return n not in NOT_TEXTS and any(a <= n <= b for a, b in RUNS)


def script_of(s):
    if CJK.search(s):
        return 'zh'
    if VIET.search(s):
        return 'vi'
    return 'en'


def strip_quotes(q):
    q = q[1:-1]
    # the documents write line breaks inside a text as \r and \n
    return q.replace('\\"', '"').replace('\\r', '\r').replace('\\n', '\n').replace('\\t', '\t')


class Harvest:
    def __init__(self):
        self.words = collections.defaultdict(lambda: collections.defaultdict(collections.Counter))
        self.refs = collections.defaultdict(list)
        self.all4 = set()
        self.empty_en = set()

    def mention(self, n, where, ctx):
        self.refs[n].append((where, ctx))

    def word(self, n, lang, text):
        # quoted texts keep their blanks: "Delete Layout " is followed by the layout's name
        if text.strip():
            self.words[n][lang][text] += 1


def parse_wording(s):
    """Reads the wording right after an id: returns (list of (lang-or-None, text), end offset, flags)."""
    out, flags = [], set()
    i = 0
    m = re.match(r'\s*', s)
    i = m.end()

    def quoted_run(j, allow_bare):
        items = []
        while True:
            m = re.match(r'\s*(' + QUOTE + r')', s[j:])
            if m:
                items.append(strip_quotes(m.group(1)))
                j += m.end()
            elif allow_bare:
                m = re.match(r'\s*((?:[^"()/,;|\n“”]|/(?=[^\s"“]))*?' + CJK.pattern + r'(?:[^"()/,;|\n“”]|/(?=[^\s"“]))*)', s[j:])
                if m and not re.search(r'[A-Za-z]{3}', m.group(1)):
                    items.append(m.group(1).strip())
                    j += m.end()
                else:
                    break
            else:
                break
            m = re.match((r'\s*(?:/|,)\s*' if allow_bare else r'\s*/\s*') + r'(?=["“]|' + CJK.pattern + ')', s[j:])
            if not m and not allow_bare and CJK.search(items[-1]):
                # "您的手机号…", "Your Mobile…": a Chinese text and its English after a comma
                m = re.match(r'\s*,\s*(?=(?:' + QUOTE + '))', s[j:])
                if m:
                    nxt = re.match(QUOTE, s[j + m.end():]).group(0)
                    if CJK.search(nxt) or not re.search('[A-Za-z]{2}', nxt):
                        m = None
            if not m:
                break
            j += m.end()
        return items, j

    if s[i:i + 1] == '(':
        items, j = quoted_run(i + 1, True)
        if items:
            rest = s[j:j + 60]
            if re.match(r'\s*in (?:all four|every|all) languages?', rest):
                flags.add('all4')
            out = [(None, t) for t in items]
            return out, j, flags
        return [], i, flags
    if s[i:i + 1] in '"“':
        items, j = quoted_run(i, False)
        out = [(None, t) for t in items]
        # 26692 "主站名称" ("Station")
        m = re.match(r'\s*\((' + QUOTE + r')\)', s[j:])
        if m:
            out.append((None, strip_quotes(m.group(1))))
            j += m.end()
        else:
            # 13290 "宝塔线" (Tower): an English caption written without quotes
            m = re.match(r'\s*\(([A-Z][^()"]*(?:\([a-z]\))?)\)', s[j:])
            if m and len(out) == 1 and CJK.search(out[0][1]) and title_like(m.group(1)):
                out.append(('en?', m.group(1).strip()))
                j += m.end()
        return out, j, flags
    return [], i, flags


def paren_tail(s):
    """The text of s up to the first closing bracket or sentence end outside quotes."""
    depth, i, out = 0, 0, []
    while i < len(s) and i < 400:
        m = re.match(QUOTE, s[i:])
        if m:
            out.append(m.group(0))
            i += m.end()
            continue
        c = s[i]
        if c == '(':
            depth += 1
        elif c == ')':
            if depth == 0:
                break
            depth -= 1
        elif c in '|\n':
            break
        out.append(c)
        i += 1
    return ''.join(out)


LABELLED = [
    ('zh', re.compile(r'(?:simplified )?Chinese(?: text| entry)?(?: reads)?:?\s*(' + QUOTE + ')')),
    ('en', re.compile(r'English(?: text| entry| slot)?(?: reads| holds)?:?\s*(' + QUOTE + ')')),
    ('vi', re.compile(r'Vietnamese(?: text| entry)?(?: reads)?:?\s*(' + QUOTE + ')')),
]


def labelled(tail):
    """Wording named by language: (simplified Chinese "X"; its English entry reads "Y")."""
    out = []
    for lang, rx in LABELLED:
        for m in rx.finditer(tail):
            out.append((lang, strip_quotes(m.group(1))))
    m = re.search(r'no English text:?\s*(' + QUOTE + ')', tail)
    if m:
        out = [x for x in out if x[0] != 'en'] + [('zh', strip_quotes(m.group(1))), ('en!', '')]
    return out


SMALL_WORDS = {'of', 'in', 'to', 'and', 'for', 'by', 'the', 'a', 'an', 'on', 'at', 'with', 'or'}


def title_like(text):
    """A caption such as "Open Price" or "Min Deviation", not a description such as "buy limit"."""
    words = re.findall(r"[A-Za-z][A-Za-z'.-]*", text)
    return bool(words) and all(w[0].isupper() or w.lower() in SMALL_WORDS for w in words) and len(words) <= 6


def assign(h, n, items, flags, slot_hint=None):
    if slot_hint:
        items = [x for x in items if x[0] != 'en?']
    items = [('en' if lang == 'en?' else lang, t) for lang, t in items]
    if 'all4' in flags and items:
        h.all4.add(n)
        for lang in ('zh', 'en', 'vi'):
            h.word(n, lang, items[0][1])
        return
    if slot_hint and len(items) == 1:
        h.word(n, slot_hint, items[0][1])
        return
    for lang, text in items:
        if lang == 'en!':
            h.empty_en.add(n)
            continue
        h.word(n, lang or script_of(text), text)


def split_row(line):
    cells = line.strip().strip('|').split('|')
    return [c.strip() for c in cells]


def harvest_file(h, path):
    name = os.path.basename(path)
    lines = open(path, encoding='utf-8').read().split('\n')
    header, hint, idintro = None, None, False
    for lineno, line in enumerate(lines, 1):
        where = f'{name}:{lineno}'
        # Tables: remember the header; a row whose "text id" cell is a bare id gives its wording by column.
        if line.startswith('|'):
            cells = split_row(line)
            if header is None:
                header = [c.lower() for c in cells]
                intro = ' '.join(lines[max(0, lineno - 4):lineno - 1]).lower()
                idintro = 'text id' in intro
                hint = 'en' if ('english slot' in intro or 'english text shown' in intro
                                or 'text id, english' in intro) else None
                continue
            if set(line) <= set('|-: '):
                continue
            table_row(h, header, cells, where, line, hint, idintro)
        else:
            header, hint = None, None
        low = line.lower()
        line_hint = 'en' if ('english rows' in low or 'english texts are' in low) else hint
        inline(h, line, where, line_hint)


def table_row(h, header, cells, where, line, hint, idintro=False):
    has_lang_cols = any('chinese' in c or 'english' in c for c in header)
    for ci, cell in enumerate(cells):
        if ci >= len(header):
            break
        head = header[ci]
        ids = [int(x) for x in re.findall(r'^\s*(\d{4,5})\s*$', cell)]
        if not ids and ('text' in head or 'label' in head) and not cell.startswith('text'):
            # "7615 with its blanks removed", "19828 followed by", "13988, 19836"
            lead = re.match(r'\s*((?:\d{4,5})(?:\s*,\s*\d{4,5})*)(?:\s*$|\s+with its blanks removed|\s+followed by)', cell)
            for x in re.findall(r'\d{4,5}', lead.group(1)) if lead else []:
                if in_run(int(x)):
                    h.mention(int(x), where, line)
            continue
        if not ids:
            continue
        n = ids[0]
        if not in_run(n):
            continue
        if not ('text' in head or (head in ('id', 'code', 'ids') and (has_lang_cols or idintro))):
            continue
        h.mention(n, where, line)
        for cj, other in enumerate(cells):
            if cj == ci or cj >= len(header):
                continue
            oh = header[cj]
            quotes = [strip_quotes(q) for q in re.findall(QUOTE, other)]
            bare = other.strip()
            if not quotes and CJK.search(bare) and ' / ' in bare and any(
                    k in oh for k in ('caption', 'text', 'name', 'label', 'header')):
                zh, en = bare.split(' / ', 1)
                h.word(n, 'zh', zh.strip())
                h.word(n, 'en', en.strip())
            elif 'chinese' in oh and 'english' in oh:
                # "simplified Chinese / English": the two quotes by position, even when both are Chinese
                if len(quotes) == 2:
                    h.word(n, 'zh', quotes[0])
                    h.word(n, 'en', quotes[1])
                else:
                    items, _, flags = parse_wording(other)
                    assign(h, n, items, flags)
            elif 'chinese' in oh:
                for q in quotes or ([bare] if CJK.search(bare) else []):
                    h.word(n, 'zh', q)
            elif 'english' in oh:
                if bare.lower().startswith('same'):
                    for q in [strip_quotes(x) for c2 in cells for x in re.findall(QUOTE, c2)][:1]:
                        h.word(n, 'en', q)
                for q in quotes:
                    h.word(n, 'en', q)
            elif 'vietnam' in oh:
                for q in quotes:
                    h.word(n, 'vi', q)
            elif any(k in oh for k in ('caption', 'text', 'header', 'name', 'label', 'wording')) and quotes:
                # "现价" / "Price" or a single caption; an English-slot table keeps its quote as English.
                m = re.match(r'\s*(' + QUOTE + r')', other)
                if m:
                    items, _, flags = parse_wording(other[m.start():])
                    assign(h, n, items, flags, hint)


def inline(h, line, where, hint):
    quoted = [q.span() for q in re.finditer(QUOTE, line)]
    for m in re.finditer(NUM, line):
        n = int(m.group(1))
        if not in_run(n) or any(a < m.start() < b for a, b in quoted):
            continue
        before = line[max(0, m.start() - 40):m.start()]
        items, _, flags = parse_wording(line[m.end():m.end() + 600])
        keyword = KEYWORD.search(before) is not None
        tail = line[m.end():m.end() + 600]
        pm = re.match(r'\s*(?:(?:' + QUOTE + r')\s*(?:/\s*(?:' + QUOTE + r')\s*)*)?\(', tail)
        named = labelled(paren_tail(tail[pm.end():])) if pm else []
        if named:
            byl = {l for l, _ in named}
            items = [(l, t) for l, t in items if (l or script_of(t)) not in byl] + named
        if not items:
            # "代码" (text 26108, 80 px) and "三图组合" after (text 15676, ...)
            m2 = re.match(r'\s*,\s*(' + QUOTE + r')\s*\)', tail)
            if m2 and keyword:
                items = [(None, strip_quotes(m2.group(1)))]
            # "High" (text 7180) and "Open" (7176): the wording stands before the id
            b = re.search(r'(' + QUOTE + r')\s*\((?:text(?: id)? )?$', line[max(0, m.start() - 200):m.start()])
            if b and line[m.end():m.end() + 1] in '),':
                items = [(None, strip_quotes(b.group(1)))]
        # 7188 "昨收", 7189 "昨收", 7190 "Last Close": the later ids are slots of the first
        seen = getattr(h, '_line_ids', {}).get(where, set())
        slot = next((k for k in (1, 2, 3) if n - k in seen and h.refs.get(n - k)), 0)
        if slot and items and (n - 1) in seen:
            h.word(n - slot, LANGS[slot] if slot != 1 else 'tw', items[0][1])
            seen.add(n)
            continue
        listed = False
        if not keyword:
            # the later members of "texts 12037, 12041 or 12045" and "(12037, 12041 or 12045"
            k = m.start()
            prev = re.search(r'(\d{4,5})(?:\s*\((?:[^()]|\([^()]*\))*\)|\s*' + QUOTE + r'(?:\s*/\s*' + QUOTE + r')*)?'
                             r'\s*(?:,|;|\band\b|\bor\b|,\s*and|,\s*or|/)\s*$', line[:k])
            if prev and int(prev.group(1)) in getattr(h, '_line_ids', {}).get(where, set()):
                listed = True
        if not (items or keyword or listed):
            continue
        if items and not keyword and not listed and not any(CJK.search(t) or re.search('[A-Za-z]', t) for _, t in items):
            continue
        h.mention(n, where, line)
        h.__dict__.setdefault('_line_ids', {}).setdefault(where, set()).add(n)
        assign(h, n, items, flags, hint)


# The formula help table: its category names in English and Vietnamese.
CATEGORY_WORDS = {
    '行情函数': ('Market Functions', 'Hàm thị trường', 'market function', 'hàm thị trường'),
    '时间函数': ('Time Functions', 'Hàm thời gian', 'time function', 'hàm thời gian'),
    '引用函数': ('Reference Functions', 'Hàm tham chiếu', 'reference function', 'hàm tham chiếu'),
    '算术函数': ('Arithmetic Functions', 'Hàm số học', 'arithmetic function', 'hàm số học'),
    '数学函数': ('Mathematical Functions', 'Hàm toán học', 'mathematical function', 'hàm toán học'),
    '逻辑函数': ('Logical Functions', 'Hàm logic', 'logical function', 'hàm logic'),
    '统计函数': ('Statistical Functions', 'Hàm thống kê', 'statistical function', 'hàm thống kê'),
    '指标函数': ('Indicator Functions', 'Hàm chỉ báo', 'indicator function', 'hàm chỉ báo'),
    '大盘函数': ('Index Functions', 'Hàm chỉ số', 'index function', 'hàm chỉ số'),
    '常数函数': ('Constant Functions', 'Hàm hằng số', 'constant function', 'hàm hằng số'),
    '绘图函数': ('Drawing Functions', 'Hàm vẽ', 'drawing function', 'hàm vẽ'),
    '颜色函数': ('Colour Functions', 'Hàm màu', 'colour function', 'hàm màu'),
    '分布展开函数': ('Distribution Functions', 'Hàm phân bố', 'distribution function', 'hàm phân bố'),
}


def split_top(text):
    out, depth, cur = [], 0, ''
    for c in text:
        if c == '(':
            depth += 1
        elif c == ')':
            depth -= 1
        if c == ',' and depth == 0:
            out.append(cur.strip())
            cur = ''
        else:
            cur += c
    if cur.strip():
        out.append(cur.strip())
    return out


def expand(item):
    # "DYNAINFO(3) to DYNAINFO(38) in order"
    m = re.match(r'(\w+)\((\d+)\) to \1\((\d+)\)', item)
    if m:
        return [f'{m.group(1)}({k})' for k in range(int(m.group(2)), int(m.group(3)) + 1)]
    return [item]


def formula_function_groups(h, path):
    """The help table of the formula functions: every name line and help text has its own text id,
    numbered in table order from a base in steps of four; the documents list the entries but
    quote only the category names, so the wording is made from the entry itself."""
    text = open(path, encoding='utf-8').read()
    start = text.find('Entries in table order')
    if start < 0:
        return
    rule = re.search(r'the n-th text \(from 0\) has text id (\d+) \+ 4·n', text)
    last = re.search(r'the last help \((\w+)\) (\d+)', text)
    apart = re.search(r'Four entries stand apart[^:]*:([^\n]*)', text)
    empty = re.search(r'Only entry (\d+), (\w+), is a function with an empty help text', text)
    if not (rule and last and apart and empty):
        return
    apart_names = set(re.findall(r'([A-Z]+) \(', apart.group(1)) + re.findall(r'([A-Z]+) \(entry', apart.group(1)))
    entries = []  # (name, category or None)
    for line in text[start:].split('\n')[1:]:
        m = re.match(r'- \[(\d+) "([^"]+)"\] (.*)', line)
        if not m:
            if entries:
                break
            continue
        if int(m.group(1)) != len(entries):
            print(f'  formula table: category {m.group(2)} at {len(entries)}, documents say {m.group(1)}')
        category = m.group(2)
        entries.append((category, None))
        for item in split_top(m.group(3)):
            for name in expand(re.sub(r'\s+in order$', '', item)):
                entries.append((name, category))
    base, n, where = int(rule.group(1)), 0, f'{os.path.basename(path)}:formula table'
    for index, (name, category) in enumerate(entries):
        word = re.match(r'[A-Z]+', name)
        if word and word.group(0) in apart_names:
            continue
        sid = base + 4 * n
        if category is None:
            en, vi = CATEGORY_WORDS.get(name, (name, name, '', ''))[:2]
            h.mention(sid, where, f'{sid} category {name}')
            h.word(sid, 'zh', name)
            h.word(sid, 'en', en)
            h.word(sid, 'vi', vi)
            n += 1
            continue
        h.mention(sid, where, f'{sid} name line of {name}')
        for lang in ('zh', 'en', 'vi'):
            h.word(sid, lang, name)
        n += 1
        if index == int(empty.group(1)):
            continue
        sid = base + 4 * n
        _, _, en_kind, vi_kind = CATEGORY_WORDS.get(category, ('', '', 'function', 'hàm'))
        h.mention(sid, where, f'{sid} help text of {name}')
        h.word(sid, 'zh', f'{name}：{category}。')
        h.word(sid, 'en', f'{name}: {en_kind}.')
        h.word(sid, 'vi', f'{name}: {vi_kind}.')
        n += 1
    if base + 4 * (n - 1) != int(last.group(2)):
        print(f'  formula table: last text {base + 4 * (n - 1)}, documents say {last.group(2)}')


def code_groups(h, path):
    """Result codes whose text id is computed, "code × 4 + base", with the English wording listed as
    '2-3 "text"; 4 "text"; 5-11, 25-33 "text"; ...' after the table."""
    lines = open(path, encoding='utf-8').read().split('\n')
    for i, line in enumerate(lines):
        m = re.search(r'\| ([\d\- and]+) \| code × 4 \+ (\d+) \|', line)
        if not m:
            continue
        base = int(m.group(2))
        allowed = set()
        for a, b in re.findall(r'(\d+)-(\d+)', m.group(1)):
            allowed.update(range(int(a), int(b) + 1))
        listing = next((lines[j + 1] for j in range(i, min(i + 20, len(lines) - 1))
                        if lines[j].startswith('English texts of the computed ids')), '')
        for codes, text in re.findall(r'([\d\-, ]+) "((?:[^"\\]|\\.)*)"', listing):
            for part in codes.split(','):
                part = part.strip()
                if not part:
                    continue
                a, _, b = part.partition('-')
                for code in range(int(a), int(b or a) + 1):
                    if code in allowed:
                        sid = code * 4 + base
                        h.mention(sid, f'{os.path.basename(path)}:{i + 1}', f'{sid} result code {code}')
                        h.word(sid, 'en', text)


def opencc(texts):
    if not texts:
        return []
    joined = '\n'.join(t.replace('\n', '\u2028') for t in texts)
    out = subprocess.run(['opencc', '-c', 's2twp.json'], input=joined.encode('utf-8'),
                         stdout=subprocess.PIPE, check=True).stdout.decode('utf-8')
    res = out.split('\n')
    if len(res) > len(texts) and res[-1] == '':
        res = res[:-1]
    if len(res) != len(texts):
        sys.exit('opencc returned a different number of lines')
    return [r.replace('\u2028', '\n') for r in res]


def escape(s):
    return s.replace('\\', '\\\\').replace('\t', '\\t').replace('\n', '\\n').replace('\r', '\\r')


def read_rows(path):
    rows, comments = {}, []
    if not os.path.exists(path):
        return rows, comments
    for line in open(path, encoding='utf-8'):
        line = line.rstrip('\n')
        if line.startswith('#') or not line:
            if line.startswith('#') and not rows:
                comments.append(line)
            continue
        cols = line.split('\t')
        cols += [''] * (6 - len(cols))
        rows[int(cols[0])] = {'zh': unescape(cols[1]), 'tw': unescape(cols[2]), 'en': unescape(cols[3]),
                              'vi': unescape(cols[4]), 'layout': cols[5]}
    return rows, comments


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('source')
    ap.add_argument('--catalogue', default=os.path.join(os.path.dirname(__file__), '..', 'lang', 'texts.tsv'))
    ap.add_argument('--report', help='write every id with its wording candidates and contexts here')
    ap.add_argument('--dry-run', action='store_true')
    args = ap.parse_args()

    h = Harvest()
    files = sorted(glob.glob(os.path.join(args.source, '*.md')))
    if not files:
        sys.exit(f'no documents in {args.source}')
    for f in files:
        harvest_file(h, f)
        formula_function_groups(h, f)
        code_groups(h, f)

    rows, comments = read_rows(args.catalogue)
    conflicts = []
    for n in sorted(h.refs):
        row = rows.setdefault(n, {'zh': '', 'tw': '', 'en': '', 'vi': '', 'layout': ''})
        if 'fixed' in row['layout']:
            continue  # kept by hand: the documents describe this group in prose
        for lang in ('zh', 'en', 'vi'):
            cand = h.words[n].get(lang)
            if not cand:
                continue
            if len(cand) > 1:
                conflicts.append((n, lang, dict(cand)))
            best = cand.most_common(1)[0][0]
            # a shortened quote ("一击成交") stands for the full text it begins
            longer = [t for t in cand if t != best and t.startswith(best)]
            row[lang] = max(longer, key=len) if longer else best
        if not row['zh'] and CJK.search(row['en']):
            row['zh'] = row['en']

    # rows the documents no longer quote go, unless kept by hand
    for n in [n for n in rows if n not in h.refs and not re.search(r'fixed|extra', rows[n]['layout'])]:
        print(f'  dropped: {n} (no longer quoted)')
        del rows[n]
    ids = sorted(rows)
    keep = [n for n in ids if 'tw:keep' in rows[n]['layout']]
    conv = [n for n in ids if n not in keep]
    for n, tw in zip(conv, opencc([rows[n]['zh'] for n in conv])):
        rows[n]['tw'] = tw

    overlaps = [(a, b) for a, b in zip(ids, ids[1:]) if b - a < 4 and 'len:' not in rows[a]['layout']
                and 'gap:' not in rows[a]['layout']]
    missing = {lang: [n for n in ids if not rows[n][lang]] for lang in ('zh', 'en', 'vi')}
    print(f'documents: {len(files)}; groups quoted: {len(h.refs)}; catalogue rows: {len(ids)}')
    for lang in ('zh', 'en', 'vi'):
        print(f'  without {lang}: {len(missing[lang])}')
    print(f'  conflicting wordings: {len(conflicts)}; overlapping groups: {len(overlaps)}')
    for a, b in overlaps:
        print(f'  overlap: {a} and {b}')

    if args.report:
        with open(args.report, 'w', encoding='utf-8') as f:
            for n in ids:
                r = rows[n]
                f.write(f'{n}\t{escape(r["zh"])}\t{escape(r["en"])}\t{escape(r["vi"])}\t{r["layout"]}\n')
                for where, ctx in h.refs.get(n, [])[:3]:
                    i = ctx.find(str(n))
                    f.write(f'    {where}: {ctx[max(0, i - 150):i + 150]}\n')
            f.write('\n# conflicts\n')
            for n, lang, c in conflicts:
                f.write(f'{n}\t{lang}\t{c}\n')

    if args.dry_run:
        return
    with open(args.catalogue, 'w', encoding='utf-8') as f:
        for c in comments or ['# Text catalogue of the language library: one group of four languages per row.',
                              '# id\tsimplified Chinese\ttraditional Chinese\tEnglish\tVietnamese\tlayout']:
            f.write(c + '\n')
        for n in ids:
            r = rows[n]
            f.write('\t'.join([str(n)] + [escape(r[k]) for k in LANGS] + [r['layout']]) + '\n')


if __name__ == '__main__':
    main()
