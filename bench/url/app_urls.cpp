#include "bench/url/app_urls.hpp"

#include <array>

namespace velmora::bench {
namespace {

using namespace std::string_view_literals;

// Most navigations stay on the application's pages; the rest are identity
// providers, the vendor's other sites, links a user follows out of the app and
// the odd forms a page can produce (capitals, default port, dot segments).
constexpr std::array urls{
    // The application's own pages.
    "https://app.velmora.ru/"sv,
    "https://app.velmora.ru/dashboard"sv,
    "https://app.velmora.ru/projects/4821/tasks?status=open&sort=-updated_at&page=2"sv,
    "https://app.velmora.ru/projects/4821/tasks/99123#comment-55120"sv,
    "https://app.velmora.ru/projects?filter%5Bowner%5D=me&filter%5Btags%5D%5B%5D=urgent"sv,
    "https://app.velmora.ru/inbox?folder=archive&q=%D0%BE%D1%82%D1%87%D1%91%D1%82"sv,
    "https://app.velmora.ru/search?q=%D0%B4%D0%BE%D0%B3%D0%BE%D0%B2%D0%BE%D1%80+2026&type=all"sv,
    "https://app.velmora.ru/settings/profile"sv,
    "https://app.velmora.ru/settings/notifications#email"sv,
    "https://app.velmora.ru/calendar/2026/12/13?view=week&tz=Europe%2FMoscow"sv,
    "https://app.velmora.ru/chat/room/general#msg-1734080000123"sv,
    "https://app.velmora.ru/files/2026/Отчёт за квартал.pdf"sv,
    "https://app.velmora.ru/api/v2/documents/7f3c2a1e-9b4d-4e8a-a2c1-5d6e7f809a1b/download"
    "?token=eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiI0ODIxIn0.dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U"sv,
    "https://app.velmora.ru/invite/accept?email=ivan.petrov%40example.com&team=design"sv,
    "https://app.velmora.ru/oauth/callback?code=4%2F0AX4XfWh7c&state=af0ifjsldkj&scope=openid%20email%20profile"sv,
    "https://app.velmora.ru/logout?return_to=https%3A%2F%2Fapp.velmora.ru%2F"sv,
    "https://app.velmora.ru/static/js/main.8f3a2c1b.chunk.js"sv,
    "https://app.velmora.ru/static/css/app.css?v=0.1.0"sv,
    "https://app.velmora.ru/favicon.ico"sv,
    "https://app.velmora.ru/#/legacy/route?x=1"sv,
    "https://app.velmora.ru:443/reports/annual"sv,
    "HTTPS://APP.Velmora.RU/Reports/Annual"sv,
    "https://app.velmora.ru/projects/./4821/../4822/board"sv,
    "https://app.velmora.ru"sv,
    // Sign-in through identity providers and back.
    "https://id.velmora.ru/auth/realms/velmora/protocol/openid-connect/auth?client_id=desktop"
    "&redirect_uri=https%3A%2F%2Fapp.velmora.ru%2Foauth%2Fcallback&response_type=code&scope=openid&state=x7Gk2&nonce=Qm9v"sv,
    "https://oauth.yandex.ru/authorize?response_type=code&client_id=2f4e8a91c0&redirect_uri=https%3A%2F%2Fapp.velmora.ru%2Foauth%2Fyandex"sv,
    "https://accounts.google.com/o/oauth2/v2/auth?client_id=123-abc.apps.googleusercontent.com"
    "&redirect_uri=https://app.velmora.ru/oauth/google&response_type=code&scope=openid%20email&prompt=select_account"sv,
    "https://login.microsoftonline.com/common/oauth2/v2.0/authorize?client_id=6731de76-14a6-49ae-97bc-6eba6914391e"
    "&response_type=code&redirect_uri=https%3A%2F%2Fapp.velmora.ru%2Foauth%2Fms&response_mode=query&scope=openid"sv,
    "https://id.vk.com/authorize?client_id=51234567&redirect_uri=https://app.velmora.ru/oauth/vk&display=page"sv,
    "https://esia.gosuslugi.ru/aas/oauth2/ac?client_id=VELMORA&scope=openid&response_type=code&state=2b1c"sv,
    // The vendor's other sites and services.
    "https://docs.velmora.ru/guide/getting-started#install"sv,
    "https://www.velmora.ru/pricing"sv,
    "https://cdn.velmora.ru/avatars/u/4821.png?size=64"sv,
    "wss://app.velmora.ru/realtime?v=2"sv,
    // Near misses of the application origin.
    "http://app.velmora.ru/"sv,
    "https://app.velmora.ru:8443/admin"sv,
    "https://user:secret@app.velmora.ru/"sv,
    "https://app.velmora.ru.example.net/login"sv,
    "blob:https://app.velmora.ru/550e8400-e29b-41d4-a716-446655440000"sv,
    // Links a user follows out of the application.
    "https://github.com/velmora/desktop/issues/12"sv,
    "https://t.me/velmora_support"sv,
    "https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=42s"sv,
    "https://yandex.ru/maps/?ll=37.617635%2C55.755814&z=12"sv,
    "https://почта.рф/вход"sv,
    "https://xn--80a1acny.xn--p1ai/"sv,
    "https://192.168.1.10:8080/status"sv,
    "https://[2001:db8::1]/health"sv,
    "mailto:support@velmora.ru?subject=%D0%9F%D0%BE%D0%BC%D0%BE%D1%89%D1%8C"sv,
    "tel:+74951234567"sv,
    // Pages without a network host.
    "about:blank"sv,
    "data:text/html;charset=utf-8,%3Ch1%3EHello%3C%2Fh1%3E"sv,
    "file:///C:/Users/ivan/Downloads/report.pdf"sv,
};

}  // namespace

std::span<const std::string_view> app_urls() noexcept { return urls; }

}  // namespace velmora::bench
