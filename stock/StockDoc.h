// The document of the single-document template. It holds no data; creating it builds the shared
// 16x16 image list of the indicator management dialogs.
#pragma once

#include "platform/CmdTarget.h"
#include "platform/ImageList.h"

class CStockDoc : public CCmdTarget {
public:
    CStockDoc();
    ~CStockDoc() override;
    // Bitmaps 148, 150, 149 and 156, white transparent; empty until a document was made.
    static CImageList& SharedImageList();
};
