// The compiler: statements, scanning, attributes, checks and code generation.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CFormularComputeParent.h"
#include "CFormularContent.h"
#include "FormulaKeywords.h"

using namespace formula;

namespace {

// These ids form one contiguous range, so two comparisons decide whether ApplyLineAttributes takes
// a token out of the statement. An id outside the range stays in the expression and reaches
// CheckStatement.
bool IsAttribute(int id) { return id >= TK_STYLE_FIRST && id <= TK_ATTR_LAST; }
bool IsFunction(int id) { return id >= FN_MAX && id <= 8899; }
bool IsCallable(int id) { return id >= FN_MAX && id < TK_REFERENCE; }

// Tokens after which a sign is a leading sign.
bool SignStartsOperand(int prev) {
    // After one of these tokens ScanStatement puts TK_ZERO before the sign, so "(-a)" becomes
    // (0-a). TK_MUL and TK_DIV are not listed because a minus after them is merged into the
    // operator.
    switch (prev) {
        case TK_LPAREN:
        case TK_COMMA:
        case TK_OUTPUT:
        case TK_ASSIGN:
        case TK_OR:
        case TK_AND:
        case TK_GT:
        case TK_LT:
        case TK_GE:
        case TK_LE:
        case TK_EQ:
            return true;
        default:
            return false;
    }
}

// Ids count up from 9009, but the results 7 and 8 are moved to 107 and 108: 9012 gives 3 and 9016
// gives 107.
int StyleOf(int id) {
    const int s = id - 9009;
    return s == 7 ? 107 : (s == 8 ? 108 : s);
}

int ColorOf(int id) {
    // Ten entries, one per id from TK_COLOR_FIRST. The index is not tested here, so the caller has
    // to check the id against both ends of the range first.
    static const int colors[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0x0064FF,
                                 0xFF00FF, 0x000000, 0xFFFFFF, 0xFF00FF, 0xFFFF00};
    return colors[id - TK_COLOR_FIRST];
}

// Any character converts by the same rule; arithmetic wraps like the 32-bit original.
std::uint32_t HexDigit(char16_t c) { return (c >= u'0' && c <= u'9') ? static_cast<std::uint32_t>(c - u'0') : static_cast<std::uint32_t>(c) - 87u; }

// Reads three two-character pairs, the first ending up in the highest byte: "ff8000" gives 255 *
// 65536 + 128 * 256 + 0 = 16744448. The string must hold six characters, which ScanStatement
// provides by storing the last six of an eleven-character name.
int ColorLiteralValue(const CString& six) {
    const auto& s = six.str();
    auto pair = [&](int k) { return HexDigit(s[static_cast<std::size_t>(k)]) * 16u + HexDigit(s[static_cast<std::size_t>(k) + 1]); };
    return static_cast<int>(pair(0) * 65536u + pair(2) * 256u + pair(4));
}

std::string Ascii(const std::u16string& s, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) out.push_back(static_cast<char>(s[i]));
    return out;
}

}  // namespace

// Splits the source at semicolons and compiles the statements in order into m_code, stopping at
// the first that fails. FormularCompute takes an m_errorPos of -1 as success. The split pays no
// attention to quotes, so a quoted string cannot hold a semicolon.
void CFormularComputeParent::ParseFormular() {
    if (m_barCount <= 0) {
        // Nothing to compute over: fail clearly instead of leaving the outcome open.
        SetError(20336, 0);
        return;
    }
    m_statementStart = 0;
    m_code.clear();
    m_codeArgs.clear();
    m_errorPos = -1;
    // ApplyLineAttributes increments this before using it, so the first output statement gets
    // index 0.
    m_outputStatementIndex = -1;
    const std::u16string& text = m_source.str();
    const int len = static_cast<int>(text.size());
    int start = 0;
    for (int i = 0; i < len; ++i) {
        const bool semi = text[static_cast<std::size_t>(i)] == u';';
        // A statement ends at a semicolon or at the last character. In "a:open;b:low" the first
        // ends at index 6 and start becomes 7; the second runs up to index 11, which is no
        // semicolon, so its end is 12.
        if (!semi && i != len - 1) continue;
        if (i == start && semi) {
            SetError(20232, i);  // empty statement
            break;
        }
        // A one-character last statement compiles like any other (a lone line feed is blank).
        const int end = semi ? i : i + 1;
        m_statementStart = start;
        CompileError err;
        if (!CompileStatement(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)), start, err)) {
            // Positions in err count from the start of the statement; adding start makes them
            // positions in the whole source.
            SetError(err.id, start + err.pos);
            break;
        }
        start = i + 1;
    }
    for (int k = 0; k < m_outputCount; ++k) {
        if (GetPeriodOfWord(m_outputNames[static_cast<std::size_t>(k)]) != 0) {
            SetError(20328, 0);
            break;
        }
    }
}

// Each stage works on the tokens the one before left behind, so the order is fixed: attributes
// must be gone before the operands are counted, and the checks must pass before EmitCode, which
// reports no errors. A statement of blanks yields no tokens and succeeds without adding code.
bool CFormularComputeParent::CompileStatement(const std::u16string& stmt, int stmtStart, CompileError& err) {
    if (!ScanStatement(stmt, stmtStart, err)) return false;
    if (m_stmtTokens.empty()) return true;
    if (!ApplyLineAttributes(err)) return false;
    if (!CheckStatement(err)) return false;
    std::vector<int> emitted, emittedArgs;
    EmitCode(0, static_cast<int>(m_stmtTokens.size()), emitted, emittedArgs);
    if (m_code.size() + emitted.size() >= static_cast<std::size_t>(kMaxCode)) {
        err = {20232, m_stmtPositions.empty() ? 0 : m_stmtPositions.front()};
        return false;
    }
    // EmitCode writes a root before its operands, while the stack machine needs operands first, so
    // the list is appended backwards. "x:=a-b" is emitted as :=, x, -, a, b and stored as b, a, -,
    // x, :=. The minus then pops a as its left side and b as its right. Both lists are reversed
    // alike to keep m_codeArgs index for index with m_code.
    m_code.insert(m_code.end(), emitted.rbegin(), emitted.rend());
    m_codeArgs.insert(m_codeArgs.end(), emittedArgs.rbegin(), emittedArgs.rend());
    return true;
}

// Turns the text into ids and a parallel list of positions, choosing the rule by the class of the
// next character. Numbers, strings and new names go into lists of their own, and their token id is
// a base id plus the index there. Token positions count from the statement, but AddTokenRecord
// gets positions in the whole source.
bool CFormularComputeParent::ScanStatement(const std::u16string& s, int stmtStart, CompileError& err) {
    m_stmtTokens.clear();
    m_stmtPositions.clear();
    const int len = static_cast<int>(s.size());
    auto at = [&](int i) { return s[static_cast<std::size_t>(i)]; };
    auto fail = [&](int id, int pos) {
        err = {id, pos};
        return false;
    };
    auto emit = [&](int id, int pos) {
        if (static_cast<int>(m_stmtTokens.size()) >= kMaxStatementTokens) return fail(20232, pos);
        m_stmtTokens.push_back(id);
        m_stmtPositions.push_back(pos);
        return true;
    };
    auto prevToken = [&]() { return m_stmtTokens.empty() ? 0 : m_stmtTokens.back(); };
    // ":" and ":=" need the name defined by this statement just before them.
    auto checkDefinition = [&](bool variable, int pos) {
        // The name rule has already looked ahead to the colon, so ":=" must follow a variable id
        // and ":" an output line id. The first error code is for an id from 8000 to 9900 in front,
        // the second for the rest, including a missing name, where prevToken gives 0.
        const int prev = prevToken();
        const bool ok = variable ? (prev >= TK_VARIABLE && prev < TK_VARIABLE + m_variableCount)
                                 : (prev >= TK_OUTLINE && prev < TK_OUTLINE + m_outputCount);
        if (ok) return true;
        return fail(prev >= 8000 && prev <= 9900 ? 20276 : 20280, pos);
    };

    int i = 0;
    while (i < len) {
        const char16_t ch = at(i);
        const int cls = CharClass(ch);
        if (cls == 2) {
            ++i;
            continue;
        }
        if (cls == 1) return fail(20232, i);
        if (cls == 3) {
            const int begin = i;
            while (i < len && CharClass(at(i)) == 3) ++i;
            if (i - begin > 19) return fail(20232, begin + 19);
            AddTokenRecord(0, stmtStart + begin);
            const auto dot = s.find(u'.', static_cast<std::size_t>(begin));
            const bool real = dot != std::u16string::npos && static_cast<int>(dot) < i;
            if (real) {
                if (static_cast<int>(m_reals.size()) >= kMaxReals) return fail(20236, i - 1);
                // A second dot ends the value but not the run: "1.2.3" is converted as 1.2 and the
                // rest is skipped. The result is rounded to float, so 0.1 becomes about
                // 0.1000000015.
                auto second = s.find(u'.', dot + 1);
                const std::size_t stop = (second == std::u16string::npos || static_cast<int>(second) >= i) ? static_cast<std::size_t>(i) : second;
                const std::string txt = Ascii(s, static_cast<std::size_t>(begin), stop);
                const float v = static_cast<float>(std::strtod(txt.c_str(), nullptr));
                // The id uses the index that push_back is about to fill, so emit has to come
                // first. A failed emit then leaves the list unchanged.
                if (!emit(TK_REAL + static_cast<int>(m_reals.size()), begin)) return false;
                m_reals.push_back(v);
            } else {
                if (static_cast<int>(m_ints.size()) >= kMaxInts) return fail(20240, i - 1);
                const std::string txt = Ascii(s, static_cast<std::size_t>(begin), static_cast<std::size_t>(i));
                const double d = std::strtod(txt.c_str(), nullptr);
                // Converting a double beyond the int range is undefined in C++, so larger values
                // become INT_MIN: 2147483648 turns into -2147483648.
                const int v = d > 2147483647.0 ? INT_MIN : static_cast<int>(d);
                if (!emit(TK_INT + static_cast<int>(m_ints.size()), begin)) return false;
                m_ints.push_back(v);
            }
            continue;
        }
        if (cls == 4) {
            const int begin = i;
            ++i;
            while (i < len && (CharClass(at(i)) == 3 || CharClass(at(i)) == 4)) ++i;
            const CString name(s.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(i - begin)));
            int j = i;
            while (j < len && at(j) == u' ') ++j;
            const bool colonNext = j < len && at(j) == u':';
            const bool firstToken = m_stmtTokens.empty();
            int id = 0;
            if (LookupName(name, id)) {
                // A known name before a colon is a second definition if its id is TK_VARIABLE or
                // above. A lower id passes here and is refused at the colon by checkDefinition.
                if (firstToken && colonNext && id >= TK_VARIABLE) return fail(20264, begin);
                AddTokenRecord(3, stmtStart + begin);
                if (!emit(id, begin)) return false;
                continue;
            }
            if (firstToken && colonNext) {
                if (name.GetLength() > kMaxNameLength) return fail(20244, begin);
                // Here j is the colon. Refusing a colon at the very end also keeps the read of
                // at(j + 1) inside the statement.
                if (j == len - 1) return fail(20248, j);
                const bool variable = at(j + 1) == u'=';
                if (variable) {
                    if (m_variableCount >= kMaxVariables) return fail(20252, begin);
                    const int k = m_variableCount++;
                    // The name is registered before the rest of the statement is scanned. A slot
                    // that already owns a buffer keeps it; one is acquired only if it has none.
                    m_localNames[name.str()] = TK_VARIABLE + k;
                    m_variableNames[static_cast<std::size_t>(k)] = name;
                    auto& var = m_variables[static_cast<std::size_t>(k)];
                    if (!var.line) var.line = AcquireBuffer();
                    id = TK_VARIABLE + k;
                } else {
                    if (m_outputCount >= kMaxOutputs) return fail(20256, begin);
                    id = TK_OUTLINE + NewOutputLine(name);
                }
                AddTokenRecord(2, stmtStart + begin);
                if (!emit(id, begin)) return false;
                continue;
            }
            // Tried after the lookup, so a known name of the same shape wins. The six characters
            // after "color" are stored as text and converted when ApplyLineAttributes reaches the
            // token.
            if (name.GetLength() == 11 && name.Left(5) == u"color") {
                if (static_cast<int>(m_colorLiterals.size()) >= kMaxColorLiterals) return fail(20232, begin);
                AddTokenRecord(2, stmtStart + begin);
                if (!emit(TK_COLOR_LITERAL + static_cast<int>(m_colorLiterals.size()), begin)) return false;
                m_colorLiterals.push_back(name.Right(6));
                continue;
            }
            return fail(20260, begin);
        }
        if (cls == 5) {
            AddTokenRecord(1, stmtStart + i);
            switch (ch) {
                case u'!':
                case u':':
                case u'<':
                case u'=':
                case u'>': {
                    // These signs cannot end a statement, and the test keeps at(i + 1) in range.
                    // Pairs must be adjacent: "a<=b" gives TK_LE, while "a< =b" gives TK_LT and
                    // TK_EQ and then fails the operand count.
                    if (i == len - 1) return fail(20268, i);
                    const char16_t next = at(i + 1);
                    if (next == u'=') {
                        if (ch == u'=') return fail(20272, i);
                        if (ch == u':' && !checkDefinition(true, i)) return false;
                        if (i + 1 == len - 1) return fail(20268, i + 1);
                        const int id = ch == u':' ? TK_ASSIGN : ch == u'<' ? TK_LE : ch == u'>' ? TK_GE : TK_NE;
                        if (!emit(id, i)) return false;
                        i += 2;
                    } else if (next == u'<' || next == u'>') {
                        if (!((ch == u'<' && next == u'>') || (ch == u'>' && next == u'<'))) return fail(20272, i);
                        if (i + 1 == len - 1) return fail(20268, i + 1);
                        if (!emit(TK_NE, i)) return false;
                        i += 2;
                    } else {
                        if (ch == u'!') return fail(20268, i);
                        if (ch == u':' && !checkDefinition(false, i)) return false;
                        const int id = ch == u':' ? TK_OUTPUT : ch == u'<' ? TK_LT : ch == u'>' ? TK_GT : TK_EQ;
                        if (!emit(id, i)) return false;
                        ++i;
                    }
                    break;
                }
                case u'+':
                case u'-': {
                    const int prev = prevToken();
                    const int sign = ch == u'+' ? TK_ADD : TK_SUB;
                    if (m_stmtTokens.empty() || SignStartsOperand(prev)) {
                        // A leading sign becomes an operation on zero: "x:-5" scans as x : 0 - 5,
                        // which keeps one operand on each side of the operator.
                        if (!emit(TK_ZERO, i) || !emit(sign, i)) return false;
                    } else if ((prev == TK_MUL || prev == TK_DIV) && ch == u'-') {
                        // Inserting a zero here would turn "a*-b" into a*0-b, so the minus changes
                        // the operator instead and the evaluator computes -(a*b). No token is
                        // added, and the position stays that of the * or /.
                        m_stmtTokens.back() = prev == TK_MUL ? TK_MULNEG : TK_DIVNEG;
                    } else if (!emit(sign, i)) {
                        return false;
                    }
                    ++i;
                    break;
                }
                default: {
                    int id = 0;
                    if (!LookupKeyword(std::u16string_view(&s[static_cast<std::size_t>(i)], 1), id)) return fail(20232, i);
                    if (!emit(id, i)) return false;
                    ++i;
                    break;
                }
            }
            continue;
        }
        // Quoted strings: cls 6 a reference, cls 7 a text constant.
        const char16_t quote = ch;
        // The string runs to the next character equal to the opening one. Class 1 characters,
        // refused outside quotes, are accepted in a text constant but not in a reference.
        const auto close = s.find(quote, static_cast<std::size_t>(i) + 1);
        if (close == std::u16string::npos) return fail(cls == 6 ? 20284 : 20288, i);
        CString inner;
        for (std::size_t k = static_cast<std::size_t>(i) + 1; k < close; ++k) {
            const char16_t c = s[k];
            if (cls == 6 && CharClass(c) == 1) return fail(20232, static_cast<int>(k));
            if (c == (cls == 6 ? u'\'' : u'"')) continue;
            inner.AppendChar(c);
        }
        AddTokenRecord(4, stmtStart + i);
        if (cls == 6) {
            if (static_cast<int>(m_references.size()) >= kMaxReferences) return fail(20232, i);
            if (!emit(TK_REFERENCE + static_cast<int>(m_references.size()), i)) return false;
            m_references.push_back(inner);
        } else {
            if (static_cast<int>(m_texts.size()) >= kMaxTexts) return fail(20232, i);
            if (!emit(TK_TEXT + static_cast<int>(m_texts.size()), i)) return false;
            m_texts.push_back(inner);
        }
        i = static_cast<int>(close) + 1;
    }
    return true;
}

// Numbers the output statement, names an unnamed expression, and moves attribute tokens out of the
// expression into the per-line arrays. An assignment is not an output, so its increment is taken
// back and its tokens are left alone.
bool CFormularComputeParent::ApplyLineAttributes(CompileError& err) {
    ++m_outputStatementIndex;
    bool named = false;
    for (int t : m_stmtTokens) {
        if (t == TK_ASSIGN) {
            --m_outputStatementIndex;
            return true;
        }
        if (t == TK_OUTPUT) {
            named = true;
            break;
        }
        if (t == 8450 || t == 8451 || t == 8452) m_deployFlag = 1;
    }
    // An expression without a colon is rewritten as a definition: as the first output statement
    // "close" becomes "l0:close", or takes the formula's own name outside check mode. Both
    // inserted tokens use the position of the first token so that errors still point into the
    // text.
    if (!named) {
        const int pos = m_stmtPositions.front();
        if (m_outputCount >= kMaxOutputs) {
            err = {20256, pos};
            return false;
        }
        CString name;
        if (m_formula && !m_checkMode)
            name = m_formula->name;
        else
            name.Format(u"l%d", m_outputStatementIndex);
        const int k = NewOutputLine(name);
        m_stmtTokens.insert(m_stmtTokens.begin(), {TK_OUTLINE + k, TK_OUTPUT});
        m_stmtPositions.insert(m_stmtPositions.begin(), {pos, pos});
    }
    const std::size_t line = static_cast<std::size_t>(std::clamp(m_outputStatementIndex, 0, kMaxOutputs - 1));
    m_drawStyle[line] = 0;
    std::vector<int> tokens{m_stmtTokens.front()};
    std::vector<int> positions{m_stmtPositions.front()};
    for (std::size_t i = 1; i < m_stmtTokens.size(); ++i) {
        const int t = m_stmtTokens[i];
        if (!IsAttribute(t)) {
            tokens.push_back(t);
            positions.push_back(m_stmtPositions[i]);
            continue;
        }
        // Drops the comma that introduced the attribute, which CheckStatement would refuse as
        // standing outside a call. With attributes A and B, "x:close,A,B" shrinks to "x:close".
        if (tokens.size() > 1 && tokens.back() == TK_COMMA) {
            tokens.pop_back();
            positions.pop_back();
        }
        // Order matters for the width: a thickness replaces the stored number, while TK_LINEDOT
        // adds 100 to it. Thickness 2 and then TK_LINEDOT gives 102; the other way round leaves 2.
        if (t <= TK_STYLE_LAST)
            m_drawStyle[line] = StyleOf(t);
        else if (t >= TK_COLOR_FIRST && t <= TK_COLOR_LAST)
            m_color[line] = ColorOf(t);
        else if (t >= TK_COLOR_LITERAL && t < TK_COLOR_LITERAL + kMaxColorLiterals)
            m_color[line] = ColorLiteralValue(m_colorLiterals[static_cast<std::size_t>(t - TK_COLOR_LITERAL)]);
        else if (t >= TK_LINETHICK_FIRST && t <= TK_LINETHICK_LAST)
            m_lineWidth[line] = t - TK_LINETHICK_FIRST + 1;
        else if (t == TK_LINEDOT)
            m_lineWidth[line] += 100;
    }
    m_stmtTokens.swap(tokens);
    m_stmtPositions.swap(positions);
    return true;
}

// Ensures that EmitCode gets a well-formed expression. Balance comes first because the later loops
// rely on each parenthesis having a partner. The operands are then counted from the start and
// again from behind each opening parenthesis and comma, since one count stops at the first comma.
bool CFormularComputeParent::CheckStatement(CompileError& err) {
    const int count = static_cast<int>(m_stmtTokens.size());
    auto tok = [&](int i) { return m_stmtTokens[static_cast<std::size_t>(i)]; };
    auto pos = [&](int i) { return m_stmtPositions[static_cast<std::size_t>(i)]; };
    int depth = 0;
    for (int i = 0; i < count; ++i) {
        if (tok(i) == TK_LPAREN) ++depth;
        if (tok(i) == TK_RPAREN && --depth < 0) {
            err = {20304, pos(i)};
            return false;
        }
    }
    if (depth > 0) {
        err = {20308, pos(count - 1)};
        return false;
    }
    if (!CheckOperands(0, 0, err)) return false;
    int level = 0;
    std::vector<bool> callParens;  // per open parenthesis: does it belong to a function call
    for (int i = 0; i < count; ++i) {
        const int t = tok(i);
        if (t == TK_COMMA) {
            // A comma outside a call's argument list would leave values on the stack or take
            // them from nowhere at run time.
            if (callParens.empty() || !callParens.back()) {
                err = {20232, pos(i)};
                return false;
            }
            if (!CheckOperands(i + 1, level, err)) return false;
        } else if (t == TK_LPAREN) {
            // The innermost entry decides whether a comma is legal. In "max((a,b),c)" the inner
            // parenthesis is pushed as false, so the first comma fails with 20232.
            callParens.push_back(i > 0 && IsCallable(tok(i - 1)));
            ++level;
            if (!CheckOperands(i + 1, level, err)) return false;
        } else if (t == TK_RPAREN) {
            --level;
            if (!callParens.empty()) callParens.pop_back();
        } else if (IsFunction(t)) {
            if (t >= TK_REFERENCE) {
                err = {20312, pos(i)};
                return false;
            }
            int want = 1;
            if (!GetArgCount(t, want)) want = 1;
            if (i + 1 >= count || tok(i + 1) != TK_LPAREN) {
                err = {20320, pos(i)};
                return false;
            }
            int lv = 0, commas = 0;
            // Counts commas at depth 1 up to the matching parenthesis: the outer call in
            // "max(a,min(b,c))" has one, hence two arguments. An empty list also counts as one
            // argument; if that matches, CheckOperands refuses it at the closing parenthesis.
            for (int k = i + 1; k < count; ++k) {
                if (tok(k) == TK_LPAREN) ++lv;
                else if (tok(k) == TK_RPAREN) {
                    if (--lv == 0) break;
                } else if (tok(k) == TK_COMMA && lv == 1) ++commas;
            }
            const int args = commas + 1;
            const bool ok = want == kMaxPartlineArgs && t == 8464 ? (args % 2 == 1 && args <= kMaxPartlineArgs) : args == want;
            if (!ok) {
                err = {20324, pos(i)};
                return false;
            }
        }
    }
    return true;
}

// Keeps a running operand balance: a value adds one, an id below 8000 takes one away, and n has to
// be 0 or 1 before each token. For "a+b*c" it runs 1, 0, 1, 0, 1. Function ids are not counted,
// since an argument already stands for the call's value. A comma after one complete value ends the
// part.
bool CFormularComputeParent::CheckOperands(int start, int /*level*/, CompileError& err) {
    const int count = static_cast<int>(m_stmtTokens.size());
    if (start >= count) {
        m_messageId = 20292;
        return true;  // an empty part
    }
    if (start == count - 1) return true;  // a part of a single token
    auto tok = [&](int i) { return m_stmtTokens[static_cast<std::size_t>(i)]; };
    auto pos = [&](int i) { return m_stmtPositions[static_cast<std::size_t>(i)]; };
    int n = 0;
    for (int i = start; i < count; ++i) {
        if (n < 0) {
            err = {20292, pos(i)};
            return false;
        }
        if (n > 1) {
            err = {20296, pos(i)};
            return false;
        }
        const int t = tok(i);
        if (t == TK_LPAREN) {
        } else if (t == TK_RPAREN) {
            if (n != 1) {
                err = {20300, pos(i)};
                return false;
            }
        } else if (t == TK_COMMA) {
            if (n == 1) return true;
            err = {20232, pos(i)};
            return false;
        } else if (t >= TK_REFERENCE && t < TK_REFERENCE + kMaxReferences) {
            if (i + 1 >= count || tok(i + 1) != TK_LPAREN) ++n;
        } else if (t < 8000) {
            --n;
        } else if ((t >= DW_OPEN && t <= DW_VOLUNIT) || t >= 9499 || t == TK_ZERO) {
            ++n;
        }
    }
    if (n == 1) return true;
    err = {n <= 1 ? 20292 : 20296, pos(count - 1)};
    return false;
}

// Writes the range [from, to) root first, then the operands in source order by recursion. Each id
// gets one entry in outArgs: the argument count for a call, otherwise 0. A range without a usable
// root adds nothing.
void CFormularComputeParent::EmitCode(int from, int to, std::vector<int>& out, std::vector<int>& outArgs) {
    auto tok = [&](int i) { return m_stmtTokens[static_cast<std::size_t>(i)]; };
    auto matching = [&](int open) {
        int lv = 0;
        for (int k = open; k < to; ++k) {
            if (tok(k) == TK_LPAREN) ++lv;
            else if (tok(k) == TK_RPAREN && --lv == 0) return k;
        }
        return -1;
    };
    // Strips parentheses that enclose the whole range. Looking at both ends is not enough: in
    // "(a)+(b)" the first one closes at index 2, not 6, so nothing is removed.
    while (to - from >= 2 && tok(from) == TK_LPAREN && matching(from) == to - 1) {
        ++from;
        --to;
    }
    if (from >= to) return;
    if (to - from == 1) {
        out.push_back(tok(from));
        outArgs.push_back(0);
        return;
    }
    int level = 0, root = -1, rootClass = INT_MAX;
    auto consider = [&](int i, int cls) {
        // The thousands of an id give its binding strength, and the weakest token outside
        // parentheses becomes the root. On a tie the later one wins, which groups to the left:
        // "a-b-c" splits at the second minus into (a-b)-c.
        if (cls <= 10 && cls <= rootClass) {
            rootClass = cls;
            root = i;
        }
    };
    for (int i = from; i < to; ++i) {
        const int t = tok(i);
        if (t == TK_LPAREN) {
            if (level == 0) consider(i, 9);
            ++level;
        } else if (t == TK_RPAREN) {
            if (--level == 0) consider(i, 9);
        } else if (level == 0) {
            consider(i, t / 1000);
        }
    }
    if (root < 0) return;
    const int r = tok(root);
    if (r >= FN_MAX && r <= 8898 && root + 1 < to && tok(root + 1) == TK_LPAREN) {
        const int close = matching(root + 1);
        if (close < 0) return;
        std::vector<std::pair<int, int>> args;
        int lv = 0, argStart = root + 2;
        for (int k = root + 2; k < close; ++k) {
            // Commas inside nested parentheses belong to inner calls. "max(a,min(b,c))" gives the
            // ranges a and min(b,c), and the output is max, a, min, b, c with counts 2, 0, 2, 0,
            // 0.
            if (tok(k) == TK_LPAREN) ++lv;
            else if (tok(k) == TK_RPAREN) --lv;
            else if (tok(k) == TK_COMMA && lv == 0) {
                args.emplace_back(argStart, k);
                argStart = k + 1;
            }
        }
        args.emplace_back(argStart, close);
        out.push_back(r);
        outArgs.push_back(static_cast<int>(args.size()));
        for (const auto& a : args) EmitCode(a.first, a.second, out, outArgs);
        return;
    }
    if (rootClass >= 8) return;
    out.push_back(r);
    outArgs.push_back(0);
    EmitCode(from, root, out, outArgs);
    EmitCode(root + 1, to, out, outArgs);
}
