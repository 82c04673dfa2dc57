// UIQrCode: the picture decoded back by zbarimg, its size and light margin,
// the style keys in document order, and the texts that leave no picture.
#include <fstream>
#include <sstream>

#include "base/log/logger.h"
#include "drawtest.h"
#include "graphics/image.h"
#include "graphics/png.h"
#include "markup/qvml.h"
#include "support/support.h"
#include "ui/uiqrcode.h"

using namespace dvtest;

namespace {

// The image a texture keeps until its upload (headless draws never upload).
struct PendingImage : Texture
{
    static ImagePtr of(const Texture& texture) { return texture.*(&PendingImage::m_image); }
};

class QrCodeTest : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        g_lua.registerClass<UIQrCode, UIWidget>("UIQrCode");
        qr = std::make_shared<UIQrCode>();
        root->addChild(qr);
        poll();
        g_logger.setOnLog([this](Fw::LogLevel level, std::string_view text, int64_t) {
            if (level == Fw::LogError)
                errors.emplace_back(text);
        });
    }
    void TearDown() override
    {
        g_logger.setOnLog(nullptr);
        qr.reset();
        DrawTest::TearDown();
    }
    // The picture the widget draws, or null when it draws none.
    ImagePtr drawnImage()
    {
        for (const Drawn& d : recordObjects(qr))
            if (d.tex)
                return PendingImage::of(*d.tex);
        return nullptr;
    }
    // What zbarimg reads from the picture, scaled up so each module is 8 pixels.
    std::string decode(const ImagePtr& image)
    {
        const std::string file = (dir / "qr.png").string();
        std::ofstream out(file, std::ios::binary);
        savePNG(out, uint32_t(image->getWidth()), uint32_t(image->getHeight()), image->getPixelData());
        out.close();
        const std::string big = (dir / "big.png").string();
        const CommandResult scaled = runProgram({"convert", file, "-bordercolor", "white", "-border", "4",
                                                 "-scale", "800%", big});
        EXPECT_TRUE(scaled.ok()) << scaled.err;
        const CommandResult read = runProgram({"zbarimg", "--raw", "-q", big});
        EXPECT_TRUE(read.ok()) << read.err;
        return read.out;
    }
    void applyStyle(const std::string& text)
    {
        std::istringstream in(text);
        qr->setStyleFromNode(QVMLDocument::parse(in, "/styles/qr.qvml"));
    }

    std::shared_ptr<UIQrCode> qr;
    std::vector<std::string> errors;
    TempDir dir{"qrcode"};
};

TEST_F(QrCodeTest, PictureDecodesToTheTextWithTheBorderAsLightMargin)
{
    struct Case { std::string text; int border; int side; };
    const Case cases[] = {
        {"HELLO", 1, 23}, {"HELLO", 4, 29}, {"HELLO", 0, 21}, {"0123456789", 2, 25},
        {"HELLO WORLD 1234567890", 1, 27}, // 22 characters: past version 1's 20
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " border " + std::to_string(c.border));
        qr = std::make_shared<UIQrCode>();
        root->addChild(qr);
        qr->setCode(c.text, c.border);
        EXPECT_EQ(qr->getCode(), c.text);
        EXPECT_EQ(qr->getSize(), Size(c.side, c.side)); // an empty rect takes the picture's size
        const ImagePtr image = drawnImage();
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->getSize(), Size(c.side, c.side));
        EXPECT_EQ(decode(image), c.text + "\n");
        // The margin is light; the finder pattern's corner starts right inside it.
        for (int y = 0; y < c.side; ++y)
            for (int x = 0; x < c.side; ++x)
                if (x < c.border || y < c.border || x >= c.side - c.border || y >= c.side - c.border)
                    ASSERT_EQ(image->getPixel(x, y)[0], 255) << x << "," << y;
        EXPECT_EQ(image->getPixel(c.border, c.border)[0], 0);
        EXPECT_EQ(image->getPixel(c.side - c.border - 1, c.border)[0], 0);
    }
}

TEST_F(QrCodeTest, CodeBorderRebuildsTheCurrentText)
{
    qr->setCode("HELLO", qr->getCodeBorder());
    EXPECT_EQ(qr->getCodeBorder(), 1);
    EXPECT_EQ(qr->getSize(), Size(23, 23));
    qr->setImageAutoResize(true);
    qr->setCodeBorder(4);
    EXPECT_EQ(qr->getCodeBorder(), 4);
    EXPECT_EQ(qr->getSize(), Size(29, 29));
    EXPECT_EQ(decode(drawnImage()), "HELLO\n");
}

TEST_F(QrCodeTest, CodeBorderWithoutTextOnlyStoresIt)
{
    qr->setCodeBorder(4);
    EXPECT_EQ(qr->getCodeBorder(), 4);
    EXPECT_EQ(qr->getImageTextureWidth(), 0);
    EXPECT_EQ(drawnImage(), nullptr);
}

TEST_F(QrCodeTest, StyleKeysApplyInDocumentOrder)
{
    // The border first: the code is built with it and sizes the empty rect.
    applyStyle("code-border: 2\ncode: HELLO\n");
    EXPECT_EQ(qr->getCodeBorder(), 2);
    EXPECT_EQ(qr->getSize(), Size(25, 25));
    EXPECT_EQ(qr->getImageTextureWidth(), 25);

    // The code first: it sizes the rect at border 1; the border then rebuilds
    // the picture but the rect, no longer empty, stays.
    auto other = std::make_shared<UIQrCode>();
    root->addChild(other);
    std::istringstream in("code: HELLO\ncode-border: 2\n");
    other->setStyleFromNode(QVMLDocument::parse(in, "/styles/qr.qvml"));
    EXPECT_EQ(other->getSize(), Size(23, 23));
    EXPECT_EQ(other->getImageTextureWidth(), 25);
}

TEST_F(QrCodeTest, EmptyTextRemovesThePictureAndKeepsTheSize)
{
    qr->setCode("HELLO", 1);
    ASSERT_NE(drawnImage(), nullptr);
    qr->setCode("", 1);
    EXPECT_EQ(qr->getCode(), "");
    EXPECT_EQ(qr->getSize(), Size(23, 23));
    EXPECT_EQ(qr->getImageTextureWidth(), 0);
    EXPECT_EQ(drawnImage(), nullptr);
}

TEST_F(QrCodeTest, TextTooLongLogsAndClearsThePreviousPicture)
{
    qr->setCode("HELLO", 1);
    ASSERT_NE(drawnImage(), nullptr);
    const std::string tooLong(3000, 'a'); // beyond the 2953 bytes of the largest symbol
    qr->setCode(tooLong, 1);
    poll(); // the logger hands messages over through g_dispatcher
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Failed to encode qr-code: '" + tooLong + "': ", 0), 0u) << errors[0].substr(3000);
    EXPECT_EQ(qr->getImageTextureWidth(), 0);
    EXPECT_EQ(drawnImage(), nullptr); // no picture of the earlier text stays on show
}

} // namespace
