#pragma once
// A widget that shows a text as a QR code: the picture (one pixel per module,
// with a light margin of `codeBorder` modules) is made once per change of the
// text or the border and shown as the widget's image, so the image keys
// (size, clip, colour, auto-resize) apply to it as to any other image.
#include <cstdint>
#include <string>

#include "ui/uiwidget.h"

class UIQrCode : public UIWidget
{
public:
    ~UIQrCode() override;

    // Rebuilds the picture of `code` with `border` (used for this picture
    // only). An empty text, or one that cannot be encoded, leaves no picture.
    void setCode(const std::string& code, int border);
    const std::string& getCode() const { return m_code; }
    void setCodeBorder(int border);
    int getCodeBorder() const { return m_codeBorder; }

    // "code" and "code-border", in document order.
    void applyCustomStyle(const QVMLNodePtr& styleNode) override;

private:
    std::string m_code;
    int32_t m_codeBorder = 1;
};
