#include "net/neterror.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Each distinct text gets a value of its own; the category turns it back.
// Texts are few (one per kind of check), the table is capped all the same.
class NetErrorCategory : public std::error_category
{
public:
    const char* name() const noexcept override { return "dornavel.net"; }
    std::string message(int value) const override
    {
        std::lock_guard lock(m_mutex);
        if (value > 0 && size_t(value) <= m_texts.size())
            return m_texts[size_t(value) - 1];
        return "network message refused";
    }
    int intern(std::string_view text)
    {
        std::lock_guard lock(m_mutex);
        if (const auto found = m_values.find(std::string(text)); found != m_values.end())
            return found->second;
        if (m_texts.size() >= MAX_TEXTS)
            return int(MAX_TEXTS) + 1;
        m_texts.emplace_back(text);
        const int value = int(m_texts.size());
        m_values.emplace(std::string(text), value);
        return value;
    }

private:
    static constexpr size_t MAX_TEXTS = 4096;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_texts;
    std::unordered_map<std::string, int> m_values;
};

NetErrorCategory& category()
{
    static NetErrorCategory instance;
    return instance;
}

} // namespace

const std::error_category& netErrorCategory()
{
    return category();
}

std::error_code makeNetError(std::string_view text)
{
    return {category().intern(text), category()};
}
