#include "ui/uiqrcode.h"

#include <sstream>

#include "base/stdext/base64.h"
#include "graphics/image.h"
#include "graphics/png.h"
#include "markup/qvml.h"

UIQrCode::~UIQrCode() = default;

void UIQrCode::setCode(const std::string& code, int border)
{
    if (code.empty()) {
        setImageSource("");
        m_code.clear();
        return;
    }
    m_code = code;
    const ImagePtr image = Image::fromQRCode(code, border);
    if (!image) {
        // Image::fromQRCode has logged why; the code of an earlier text must not stay on show.
        setImageSource("");
        return;
    }
    // The widget takes images as sources only: the picture goes in as PNG
    // data, which also gives the texture and the sizing of any other image.
    std::ostringstream png;
    savePNG(png, uint32_t(image->getWidth()), uint32_t(image->getHeight()), image->getPixelData());
    setImageSource(stdext::base64_encode(std::move(png).str()), true);
}

void UIQrCode::setCodeBorder(int border)
{
    m_codeBorder = border;
    setCode(m_code, border);
}

void UIQrCode::applyCustomStyle(const QVMLNodePtr& styleNode)
{
    UIWidget::applyCustomStyle(styleNode);
    for (const QVMLNodePtr& node : styleNode->children()) {
        if (node->tag() == "code")
            setCode(node->value(), m_codeBorder);
        else if (node->tag() == "code-border")
            setCodeBorder(node->value<int>());
    }
}
