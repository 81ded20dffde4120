// The web site's pages the program opens in the browser (the demo points the web site at the
// stand-in): the home page (about us), the terms and the forgotten-password page. Plain pages
// that say what they stand for; the user manual is served with the support routes.
#include <string>

#include "routes.h"

namespace standin {
namespace {

RouteHandler page(std::string title, std::string text) {
    return [title = std::move(title), text = std::move(text)](Context &) {
        Reply reply;
        reply.contentType = "text/html; charset=utf-8";
        reply.body = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title +
                     "</title></head>\n<body><h1>" + title + "</h1>\n<p>" + text + "</p></body></html>\n";
        return reply;
    };
}

}  // namespace

void addWebSiteRoutes(Router &router) {
    router.get("/", page("Quenby's Sorvel Mirado", "The demo's stand-in for the shop software's web site."));
    router.get("/lumo_terms.php",
               page("Terms &amp; Conditions", "The demo's stand-in for the terms page of the shop software's web site."));
    router.get("/applications/revudavedaraz/users/forget_password.php",
               page("Forgot Password", "In the demo, ask the shop owner to reset your password."));
}

}  // namespace standin
