/*
 * Fills one process-wide image list when the first document is made.
 */
#include "StockDoc.h"

#include "controls/SkinImages.h"
#include "platform/Bitmap.h"

CImageList& CStockDoc::SharedImageList() {
    static auto* list = new CImageList;
    return *list;
}

CStockDoc::CStockDoc() {
    RegisterSkinImages();
    CImageList& list = SharedImageList();
    // Later documents find the handle and add nothing twice.
    if (list.GetSafeHandle()) return;
    list.Create(16, 16, ILC_COLOR24 | ILC_MASK, 21, 2);
    // The order fixes the indexes: if all load, 148 is 0, 150 is 1, 149 is 2 and 156 is 3.
    for (UINT id : {148u, 150u, 149u, 156u}) {
        CBitmap bmp;
        if (bmp.LoadBitmap(id)) list.Add(&bmp, 0xFFFFFF);
    }
}

CStockDoc::~CStockDoc() = default;
