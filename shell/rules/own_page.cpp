/*
 * Builds an error page as a single string: texts_of picks the wording for the case, and
 * own_page_html sets it around the escaped product name, between fixed markup, style and script.
 * The offline page alone gets a countdown paragraph. The same script goes into each page and skips
 * the countdown where its element is absent.
 */
#include "shell/rules/own_page.hpp"

namespace velmora::shell {

namespace {

// Works byte by byte without harming UTF-8, since the bytes of a multibyte character are all above
// 0x7F and match no case here.
std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// The parts are joined with nothing between them, so `lead` must end with its own space and
// `detail` begin with its own space or punctuation. The views point at string literals and stay
// valid.
struct Texts {
  std::string_view title;
  std::string_view lead;    // before the product's name
  std::string_view detail;  // after it
};

Texts texts_of(OwnPage page) {
  switch (page) {
    case OwnPage::offline:
      return {"Нет связи с сервером", "Не удаётся подключиться к серверу ",
              ". Проверьте подключение к интернету. Клиент повторит попытку сам, как только связь появится."};
    case OwnPage::stopped:
      return {"Страница неожиданно остановилась", "Страница ",
              " несколько раз подряд неожиданно прекращала работу, поэтому клиент больше не перезапускает её "
              "сам. Нажмите «Повторить» или F5, чтобы загрузить её снова."};
    case OwnPage::insecure:
      return {"Соединение не защищено", "Не удаётся установить защищённое соединение с сервером ",
              ": его сертификат не прошёл проверку, поэтому страница не открыта. Если вы подключены к чужой "
              "сети (например, к Wi-Fi в гостинице или кафе), попробуйте другую сеть."};
  }
  // Reached only by a value outside the enumeration; the call ends at once because the switch
  // returns for `offline`.
  return texts_of(OwnPage::offline);
}

}  // namespace

std::string own_page_product(const std::optional<std::string>& title, const url::Url& start) {
  // A title that is set but empty counts as none.
  if (title && !title->empty()) return *title;
  return start.host;
}

std::string own_page_html(OwnPage page, std::string_view product, std::chrono::seconds next_retry) {
  const Texts t = texts_of(page);
  const std::string name = escape_html(product);
  std::string html;
  html.reserve(2048);
  html +=
      "<!DOCTYPE html><html lang=\"ru\"><head><meta charset=\"utf-8\">"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'; script-src 'unsafe-inline'\">"
      "<meta name=\"color-scheme\" content=\"light dark\"><title>";
  // Goes in unescaped, which holds only while the titles are constants free of markup characters.
  html += t.title;
  html +=
      "</title><style>"
      "body{font:16px/1.5 system-ui,sans-serif;margin:0;display:flex;min-height:100vh;"
      "align-items:center;justify-content:center}"
      "main{max-width:34em;padding:2em}h1{font-size:1.5em;font-weight:600;margin:0 0 .6em}"
      "p{margin:0 0 1em}button{font:inherit;padding:.45em 1.4em;cursor:pointer}"
      "</style></head><body><main><h1>";
  html += t.title;
  if (page == OwnPage::offline) {
    html += ' ';
    html += name;
  }
  html += "</h1><p>";
  html += t.lead;
  html += name;
  html += t.detail;
  html += "</p>";
  if (page == OwnPage::offline) {
    // A negative wait is shown as 0. From 3 the script shows 2, then 1, and on the third tick
    // replaces the whole paragraph; from 0 or 1 it does so on the first tick.
    const long long seconds = next_retry.count() > 0 ? next_retry.count() : 0;
    html += "<p id=\"velmora-next\">Следующая попытка через <span id=\"";
    html += own_page_countdown_id;
    html += "\">";
    html += std::to_string(seconds);
    html += "</span>&nbsp;с.</p>";
  }
  html += "<p><button id=\"";
  html += own_page_retry_id;
  html += "\" autofocus>Повторить</button></p></main><script>";
  // The script spells the element ids out, so they must change together with own_page_retry_id,
  // own_page_countdown_id and the "velmora-next" paragraph above. When the count runs out it only
  // changes the text and loads nothing.
  html +=
      "document.getElementById('velmora-retry').addEventListener('click',function(){location.replace(location.href);});"
      "var s=document.getElementById('velmora-countdown');"
      "if(s){var n=parseInt(s.textContent,10);var t=setInterval(function(){"
      "if(n>1){s.textContent=--n;}else{clearInterval(t);"
      "document.getElementById('velmora-next').textContent='Пробуем подключиться…';}},1000);}";
  html += "</script></body></html>";
  return html;
}

}  // namespace velmora::shell
