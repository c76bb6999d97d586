// The K-line store's indicator formulas: the working list the charts draw, the list of copies
// as loaded, and the computation of one formula over bars into an indicator result set. The
// K-line store (CKLineData) derives from it; the intraday and tick stores compute through it.
#pragma once

#include <utility>
#include <vector>

#include "ZhiBiaoLineSet.h"
#include "formula/CFormularList.h"
#include "formula/KLineBar.h"

class CFormulaKeptCompute;

class CKLineFormulas {
public:
    // The first instance registers its lists with the formula files.
    CKLineFormulas();
    virtual ~CKLineFormulas();
    CKLineFormulas(const CKLineFormulas&) = delete;
    CKLineFormulas& operator=(const CKLineFormulas&) = delete;

    // Takes the record; a record of the same name is freed and the new one goes to the end.
    void AddFormular(CFormularContent* record);
    void AddFormular2(CFormularContent* record);
    CFormularContent* FindFormular(const CString& name);
    CFormularContent* GetFirstShownFormular();
    bool IsFormularNameUsed(const CString& name, CFormularContent* self);
    bool RemoveFormular(CFormularContent* record);
    // Name and description of the formulas whose name contains text, at most 50 in all.
    void SearchFormulars(const CString& text, std::vector<std::pair<CString, CString>>& results);

    // Runs the named formula over bars 0 .. count - 1, the data words filling from bar `context`
    // on, and fills the set: every output line (at most 64) with its draw attributes, each line's
    // valid range raised to at least `first` (the first shown bar), the minimum and maximum of
    // each line and of the set over the shown part. False when the formula is unknown or does
    // not compute; the caller then empties the set.
    // With `kept`, the computation is kept there and a later call over the same bars grown at the
    // end computes the added bars only.
    bool ComputeFormular(const CString& name, const KLineBar* bars, int period, int first, int count, int context,
                         ZhiBiaoLineSet* set, CFormulaKeptCompute* kept = nullptr);

    // Loads the formula library into the lists.
    bool InitFormulars();
    // Saves the library, then frees every formula of the working list.
    void ReleaseFormulars();

    CFormularList& GetFormularList() { return m_formulars; }
    CFormularList& GetFormularList2() { return m_formulars2; }

private:
    CFormularList m_formulars;
    CFormularList m_formulars2;
};
