// Image files through the resource manager: reads from the search path,
// writes into the write directory.
#include <sstream>

#include "base/log/filestream.h"
#include "base/resources/resourcemanager.h"
#include "base/stdext/exception.h"
#include "graphics/image.h"
#include "graphics/png.h"

ImagePtr Image::load(const std::string& file)
{
    return loadPNG(g_resources.guessFilePath(file, "png"));
}

ImagePtr Image::loadPNG(const std::string& file)
{
    // The decoder takes one contiguous byte range, so the whole file is gathered first; `data` has
    // to live until fromPNGData returns.
    std::stringstream fin;
    g_resources.readFileStream(file, fin);
    const std::string data = std::move(fin).str();
    return fromPNGData(reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

void Image::savePNG(const std::string& fileName) const
{
    // A null stream throws here, before any encoding starts.
    const FileStreamPtr file = g_resources.createFile(fileName);
    if (!file)
        throw stdext::exception("failed to open file '{}' for write", fileName);
    file->loadToMemory();
    // The PNG is built in memory, so the file gets one write of the finished bytes. The leading ::
    // below picks the free function of png.h over this method.
    std::ostringstream data;
    ::savePNG(data, uint32_t(getWidth()), uint32_t(getHeight()), getPixelData());
    const std::string bytes = std::move(data).str();
    file->write(bytes.data(), uint32_t(bytes.size()));
    file->flush();
    file->close();
}
