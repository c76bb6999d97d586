#include "CFormularComputeParent.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "CFormularContent.h"
#include "FormulaHost.h"
#include "FormulaKeywords.h"

namespace {

// Blanks every "{...}" in place; braces do not nest, an unclosed "{" stays.
void BlankComments(CString& text) {
    auto& s = text.str();
    std::size_t from = 0;
    for (;;) {
        const auto open = s.find(u'{', from);
        if (open == std::u16string::npos) return;
        const auto close = s.find(u'}', open);
        if (close == std::u16string::npos) return;
        std::fill(s.begin() + static_cast<std::ptrdiff_t>(open), s.begin() + static_cast<std::ptrdiff_t>(close) + 1, u' ');
        from = close;
    }
}

}  // namespace

CFormularComputeParent::CFormularComputeParent(int, int, const KLineBar* bars, CString& text) {
    m_checkMode = true;
    InitFormular(text, 0, 0, bars);
}

CFormularComputeParent::CFormularComputeParent(int first, int last, const KLineBar* bars, CFormularContent* formula,
                                               CString name, int dispatchValue, IFormulaDataObject* dataObject,
                                               int period, FormulaComputeRequest* request) {
    m_dispatchValue = dispatchValue;
    CString text = formula ? formula->source : CString();
    text.MakeLower();
    InitFormular(text, first, last, bars);
    if (!bars) {
        m_firstIndex = 0;
        m_barCount = dataObject ? dataObject->GetBarCount() : 0;
    }
    m_formula = formula;
    m_dataObject = dataObject;
    m_period = period;
}

namespace {

// Value buffers outlive their computer on the computing thread, so the next computation over
// as many bars takes them instead of asking the system for fresh pages.
struct BufferCache {
    static constexpr std::size_t kMaxKept = 48;
    static constexpr std::size_t kMaxKeptBytes = 32u << 20;
    std::size_t length = 0;
    std::vector<std::unique_ptr<double[]>> buffers;
};

BufferCache& ThreadBufferCache() {
    thread_local BufferCache cache;
    return cache;
}

}  // namespace

CFormularComputeParent::~CFormularComputeParent() {
    if (m_bufferStore.empty() || m_bufferMixed) return;
    BufferCache& cache = ThreadBufferCache();
    const std::size_t n = m_bufferLength;
    if (cache.length != n) {
        cache.buffers.clear();
        cache.length = n;
    }
    const std::size_t keep = std::min(BufferCache::kMaxKept, BufferCache::kMaxKeptBytes / (n * sizeof(double)));
    for (auto& b : m_bufferStore) {
        if (cache.buffers.size() >= keep) break;
        cache.buffers.push_back(std::move(b));
    }
}

int CFormularComputeParent::ExtensionHook(FunctionCallRecord*, int, int) { return 0; }

void CFormularComputeParent::InitFormular(CString& text, int first, int last, const KLineBar* bars) {
    m_deployFlag = 0;
    m_referenceBar = 0;
    m_tokenRecords.clear();
    m_statementStart = 0;
    m_message = CString(u" ");  // not a literal assignment: GCC 12 warns falsely of overlap
    m_drawStyle.fill(0);
    m_color.fill(-1);
    m_lineWidth.fill(1);
    m_outputCount = 0;
    m_variableCount = 0;
    m_paramCount = 0;
    m_reals.clear();
    m_ints.clear();
    m_texts.clear();
    m_references.clear();
    m_colorLiterals.clear();
    m_work.clear();
    m_bars = bars;
    BlankComments(text);
    m_source = text;
    m_computed = 0;
    m_barCount = last + 1;
    m_firstIndex = first;
    BuildKeywordTable();
    m_dataObject = nullptr;
    m_indexBars.clear();
    m_formula = nullptr;
    m_period = -1;
}

int CFormularComputeParent::AddPara(CString name, float value) {
    if (m_paramCount >= kMaxParams) return 1;
    int id = 0;
    if (name.IsEmpty() || LookupName(name, id)) return 2;
    if (static_cast<int>(m_reals.size()) >= kMaxReals) return 1;
    m_localNames[name.str()] = formula::TK_REAL + static_cast<int>(m_reals.size());
    m_reals.push_back(value);
    m_paramNames[static_cast<std::size_t>(m_paramCount++)] = name;
    return 0;
}

bool CFormularComputeParent::LookupName(const CString& name, int& id) const {
    if (formula::LookupKeyword(name.view(), id)) return true;
    const auto it = m_localNames.find(name.str());
    if (it == m_localNames.end()) return false;
    id = it->second;
    return true;
}

bool CFormularComputeParent::GetArgCount(int id, int& count) const {
    if (formula::LookupArgCount(id, count)) return true;
    const auto it = m_localArgCounts.find(id);
    if (it == m_localArgCounts.end()) return false;
    count = it->second;
    return true;
}

int CFormularComputeParent::GetOutputLine(int& index, ARRAY_BE& out, CString& name) {
    if (index < 0 || index >= m_outputCount) return 1;
    const ARRAY_BE& src = m_outputs[static_cast<std::size_t>(index)];
    out.first = src.first;
    out.last = src.last;
    name = m_outputNames[static_cast<std::size_t>(index)];
    out.CopyFrom(src);
    return 0;
}

double* CFormularComputeParent::AcquireBuffer() {
    // Kept mode: the k-th buffer of a run is the k-th of the first run, so each word of the code
    // writes its results where it wrote them before.
    if (m_keepBuffers && m_acquired < m_bufferStore.size()) return m_bufferStore[m_acquired++].get();
    if (m_keepBuffers) {
        if (m_from > 0) m_extendFailed = true;  // a run unlike the first
        ++m_acquired;
    }
    const std::size_t n = static_cast<std::size_t>(std::max(m_barCount, 1));
    if (m_bufferLength != 0 && m_bufferLength < n) {
        // More bars than the buffers so far hold: none of them serves again, nor goes to the cache.
        m_freeBuffers.clear();
        m_bufferLength = 0;
        m_bufferMixed = true;
    }
    if (!m_freeBuffers.empty() && !m_keepBuffers) {
        double* p = m_freeBuffers.back();
        m_freeBuffers.pop_back();
        return p;
    }
    BufferCache& cache = ThreadBufferCache();
    if (m_bufferLength == 0) {
        // The kept buffers serve as long as they are long enough and not far too long; new ones
        // have room for the bars a live chart adds, so the next computations keep taking them.
        m_bufferLength = cache.length >= n && cache.length <= 4 * n + 1024 ? cache.length : n + n / 8 + 64;
    }
    if (cache.length == m_bufferLength && !cache.buffers.empty()) {
        // Values outside a result's valid range are never defined, so earlier contents may stay.
        m_bufferStore.push_back(std::move(cache.buffers.back()));
        cache.buffers.pop_back();
    } else {
        m_bufferStore.push_back(std::make_unique<double[]>(m_bufferLength));  // zeroed: stale reads stay defined
    }
    return m_bufferStore.back().get();
}

void CFormularComputeParent::ReleaseBuffer(double*& p) {
    if (p && !m_keepBuffers) m_freeBuffers.push_back(p);
    p = nullptr;
}

void CFormularComputeParent::SetError(int textId, int pos) {
    m_messageId = textId;
    m_message = FormulaHost().LoadText(textId);
    m_errorPos = pos;
}

int CFormularComputeParent::NewOutputLine(const CString& name) {
    const int k = m_outputCount++;
    m_localNames[name.str()] = formula::TK_OUTLINE + k;
    m_outputNames[static_cast<std::size_t>(k)] = name;
    auto& line = m_outputs[static_cast<std::size_t>(k)];
    if (!line.line) line.line = AcquireBuffer();
    return k;
}

void CFormularComputeParent::AddTokenRecord(int kind, int pos) {
    if (!m_tokenRecordSwitch || static_cast<int>(m_tokenRecords.size()) >= kMaxTokenRecords) return;
    m_tokenRecords.push_back(TokenInfoRecord{kind, pos});
}
