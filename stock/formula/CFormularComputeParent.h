// The formula computer: compiles one formula text into code over token ids and runs it over the
// bars of one product into output lines.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ARRAY_BE.h"
#include "KLineBar.h"
#include "platform/CString.h"

class CFormularContent;
struct FunctionCallRecord;

// Supplies the bar count when a computer is built without bars.
class IFormulaDataObject {
public:
    virtual ~IFormulaDataObject() = default;
    virtual int GetBarCount() const = 0;
};

// One scanning step, for the editor's syntax colouring.
struct TokenInfoRecord {
    std::int32_t kind = 0;  // 0 number, 1 operator, 2 new name or colour literal, 3 known word, 4 quoted
    std::int32_t position = 0;
};

// What a computing caller hands to CreateFormularCompute.
struct FormulaComputeRequest {
    std::int32_t lastIndex = -1;
    std::int32_t firstIndex = 0;
    const KLineBar* bars = nullptr;
    CFormularContent* formula = nullptr;
    CString name;
    IFormulaDataObject* dataObject = nullptr;
    std::int32_t period = 0;
    std::uint8_t unused = 0;
    std::int32_t dispatchValue = 0;
};

class CFormularComputeParent {
public:
    static constexpr int kMaxOutputs = 64;
    static constexpr int kMaxVariables = 99;
    static constexpr int kMaxParams = 8;
    static constexpr int kMaxReals = 299;
    static constexpr int kMaxInts = 299;
    static constexpr int kMaxTexts = 20;
    static constexpr int kMaxReferences = 99;
    static constexpr int kMaxColorLiterals = 81;
    static constexpr int kMaxStatementTokens = 2000;
    static constexpr int kMaxCode = 2000;
    static constexpr int kMaxWork = 199;
    static constexpr int kMaxTokenRecords = 8000;
    static constexpr int kMaxNameLength = 36;

    // Syntax-check mode: bar count 1, period -1, no formula record. Comments of text are blanked in
    // the caller's string.
    CFormularComputeParent(int, int, const KLineBar* bars, CString& text);
    // Compute mode over bars first..last (bar count last + 1).
    CFormularComputeParent(int first, int last, const KLineBar* bars, CFormularContent* formula, CString name,
                           int dispatchValue, IFormulaDataObject* dataObject, int period,
                           FormulaComputeRequest* request);
    CFormularComputeParent(const CFormularComputeParent&) = delete;
    CFormularComputeParent& operator=(const CFormularComputeParent&) = delete;
    virtual ~CFormularComputeParent();

    // Extension hook; the base does nothing.
    virtual int ExtensionHook(FunctionCallRecord* record, int number, int unused);

    // 0 registered, 1 too many parameters, 2 name is a keyword or already defined.
    int AddPara(CString name, float value);
    // Compiles the prepared text; error position -1 when it all compiled.
    void ParseFormular();
    // Compiles and runs: 0, an operation status, or -100.
    int FormularCompute();
    // 1 when index >= output count; otherwise copies output line index into out.
    int GetOutputLine(int& index, ARRAY_BE& out, CString& name);

    // Before FormularCompute: every value buffer keeps its values after the run, so the run can
    // be extended over bars added at the end.
    void KeepForExtension() { m_keepBuffers = true; }
    // Runs the compiled code again over bars that grew at the end (the bars computed so far
    // unchanged, at the same place in `bars`), computing only the new bars; each word carries
    // its running values (averages, sums, extremes) on from the bars before, so every value is
    // the one a computation over all the bars gives. False when the formula uses a word whose
    // older values a new bar may change (or that has no such carried form), a window that is not
    // the same at every bar, or when the bars outgrew the buffers: the computer is then spent
    // and the caller computes afresh.
    bool ExtendCompute(const KLineBar* bars, int last);
    // Whether ExtendCompute may serve: a kept run that succeeded with words that all extend.
    bool IsExtendable() const { return m_extendable; }

    bool LookupName(const CString& name, int& id) const;
    bool GetArgCount(int id, int& count) const;

    // Read-outs.
    int GetOutputCount() const { return m_outputCount; }
    const CString& GetMessage() const { return m_message; }
    int GetErrorPosition() const { return m_errorPos; }
    int GetMessageId() const { return m_messageId; }
    const CString& GetSource() const { return m_source; }
    const CString& GetOutputName(int k) const { return m_outputNames[static_cast<std::size_t>(k)]; }
    const ARRAY_BE& GetOutput(int k) const { return m_outputs[static_cast<std::size_t>(k)]; }
    int GetDrawStyle(int k) const { return m_drawStyle[static_cast<std::size_t>(k)]; }
    int GetColor(int k) const { return m_color[static_cast<std::size_t>(k)]; }
    int GetLineWidth(int k) const { return m_lineWidth[static_cast<std::size_t>(k)]; }
    int GetVariableCount() const { return m_variableCount; }
    int GetBarCount() const { return m_barCount; }
    int GetPeriod() const { return m_period; }
    bool GetDeployFlag() const { return m_deployFlag != 0; }
    const std::vector<int>& GetCode() const { return m_code; }
    void SetTokenRecordSwitch(bool on) { m_tokenRecordSwitch = on ? 1 : 0; }
    int GetTokenRecordCount() const { return static_cast<int>(m_tokenRecords.size()); }
    const TokenInfoRecord* GetTokenRecords() const { return m_tokenRecords.data(); }
    float GetRealConstant(int k) const { return m_reals[static_cast<std::size_t>(k)]; }
    int GetIntConstant(int k) const { return m_ints[static_cast<std::size_t>(k)]; }
    const CString& GetTextConstant(int k) const { return m_texts[static_cast<std::size_t>(k)]; }

protected:
    // Preparation of a text (both constructors).
    void InitFormular(CString& text, int first, int last, const KLineBar* bars);

    // Compiler steps.
    struct CompileError {
        int id = 0;
        int pos = 0;  // within the statement
    };
    bool CompileStatement(const std::u16string& stmt, int stmtStart, CompileError& err);
    bool ScanStatement(const std::u16string& stmt, int stmtStart, CompileError& err);
    bool ApplyLineAttributes(CompileError& err);
    bool CheckStatement(CompileError& err);
    bool CheckOperands(int start, int level, CompileError& err);
    void EmitCode(int from, int to, std::vector<int>& out, std::vector<int>& outArgs);
    void SetError(int textId, int pos);
    int NewOutputLine(const CString& name);
    void AddTokenRecord(int kind, int pos);

    // Evaluator.
    double* AcquireBuffer();
    void ReleaseBuffer(double*& p);
    int PopId();
    void PushWork(ARRAY_BE&& result);
    ARRAY_BE& BeginWork();
    void CommitWork();
    void GetOperandData(int id, ARRAY_BE& out);
    void TakeOperand(ARRAY_BE& out);
    int RunEntry(int id, int argCount);
    int RunAssign(int id);
    int RunBinary(int id);
    int RunBuiltin(int id);
    int RunClassic(int id);
    int CallFunction(int id, int argCount);
    void FillDataWord(int id, ARRAY_BE& out);
    void ReleaseScratch(ARRAY_BE& a) { ReleaseBuffer(a.line); }
    int ClassicWindow(int id, ARRAY_BE& X, ARRAY_BE& N, ARRAY_BE& res);
    int ClassicStats(int id, ARRAY_BE& X, ARRAY_BE& N, ARRAY_BE& res);
    int ClassicSma(ARRAY_BE& X, ARRAY_BE& N, ARRAY_BE& M, ARRAY_BE& res);
    int ClassicCross(ARRAY_BE& A, ARRAY_BE& B, ARRAY_BE& res);
    int ClassicSar(int id, ARRAY_BE& N, ARRAY_BE& S, ARRAY_BE& M, ARRAY_BE& res);

    // Tables.
    int m_dispatchValue = 0;
    std::uint8_t m_deployFlag = 0;
    std::uint8_t m_tokenRecordSwitch = 0;
    std::vector<TokenInfoRecord> m_tokenRecords;
    int m_statementStart = 0;
    std::array<ARRAY_BE, kMaxOutputs> m_outputs;
    std::array<CString, kMaxOutputs> m_outputNames;
    int m_outputCount = 0;
    CString m_source;
    CString m_message;
    int m_messageId = 0;
    int m_errorPos = -1;
    std::array<int, kMaxOutputs> m_drawStyle{};
    std::array<int, kMaxOutputs> m_color{};
    std::array<int, kMaxOutputs> m_lineWidth{};
    int m_referenceBar = 0;
    int m_outputStatementIndex = -1;
    int m_barCount = 0;
    int m_firstIndex = 0;
    std::vector<CString> m_references;
    std::vector<CString> m_texts;
    std::vector<CString> m_colorLiterals;
    std::vector<int> m_stmtTokens;
    std::vector<int> m_stmtPositions;
    std::vector<int> m_code;
    std::vector<int> m_codeArgs;  // written argument count of each function entry (0 elsewhere)
    std::array<ARRAY_BE, kMaxVariables> m_variables;
    std::array<CString, kMaxVariables> m_variableNames;
    int m_variableCount = 0;
    std::vector<float> m_reals;
    std::array<CString, kMaxParams> m_paramNames;
    int m_paramCount = 0;
    std::vector<int> m_ints;
    std::vector<ARRAY_BE> m_work;
    const KLineBar* m_bars = nullptr;
    std::vector<int> m_stack;
    std::unordered_map<std::u16string, int> m_localNames;
    std::unordered_map<int, int> m_localArgCounts;
    std::vector<KLineBar> m_indexBars;
    IFormulaDataObject* m_dataObject = nullptr;
    CFormularContent* m_formula = nullptr;
    int m_period = -1;
    int m_computed = 0;
    bool m_checkMode = false;

    // The first bar an extending run computes (0 in a full run).
    int StartAt(int f) const { return f > m_from ? f : m_from; }
    int m_from = 0;
    bool m_keepBuffers = false;    // every buffer keeps its place and values for the next run
    bool m_extendable = false;
    bool m_extendFailed = false;  // a word of an extending run found it could not extend
    bool m_windowsVary = false;   // a kept run met a window of more than one length
    std::size_t m_acquired = 0;         // buffers handed out so far in this run (kept mode)
    std::size_t m_compileAcquired = 0;  // of them, by the compiler
    std::size_t m_runAcquired = 0;      // by a whole run

    // Value buffers of bar-count doubles, reused across operations; all zeroed when first made.
    std::vector<std::unique_ptr<double[]>> m_bufferStore;
    std::size_t m_bufferLength = 0;  // of the buffers handed out, set by the first
    bool m_bufferMixed = false;      // buffers of different lengths: none is kept for later
    std::vector<double*> m_freeBuffers;
};
