// Drawing calls of a DC that share one painter: for a paint of many texts (a grid's cells), which
// otherwise opens a painter per text. Between the two ends nothing but this DC may paint its
// image, and the image must stay where it is; nested batches count.
#pragma once

class CDC;

namespace platform {

void BeginDcBatch(CDC& dc);
void EndDcBatch(CDC& dc);

class DcBatch {
public:
    explicit DcBatch(CDC* dc) : dc_(dc) {
        if (dc_) BeginDcBatch(*dc_);
    }
    ~DcBatch() {
        if (dc_) EndDcBatch(*dc_);
    }
    DcBatch(const DcBatch&) = delete;
    DcBatch& operator=(const DcBatch&) = delete;

private:
    CDC* dc_;
};

}  // namespace platform
