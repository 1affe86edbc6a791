"""verda-server's HTTP layer over real connections: requests as curl and
browsers send them, a method a route does not take, browser applications of
other origins (CORS), HTTPS, the token kept out of the process list, and a
register's settings with the payment modes named by its configuration."""
import http.client
import json
import re
import subprocess
import urllib.parse

import pytest
import requests

from conftest import OPENAPI, SALE, WAIT, checked

ALLOWED = "http://pos.shop.local:8080"
ALSO_ALLOWED = "https://pos.shop.local"


def bodyless(server, method, path, key):
    """A request with neither Content-Length nor a body, as `curl -X POST`
    sends it, then a second request on the same connection: what the first
    left unread would spoil it."""
    address = urllib.parse.urlsplit(server.url)
    connection = http.client.HTTPConnection(address.hostname, address.port, timeout=WAIT)
    try:
        connection.putrequest(method, path)
        connection.putheader("Idempotency-Key", key)
        connection.endheaders()
        first = connection.getresponse()
        answer = (first.status, json.loads(first.read()))
        connection.request("GET", "/health")
        second = connection.getresponse()
        assert second.status == 200, second.read()
        second.read()
        return answer
    finally:
        connection.close()


def test_bodyless_requests_are_empty_bodies(shop):
    status, answer = bodyless(shop, "POST", "/devices/sim/x-report", "curl-x")
    assert status == 200 and answer["state"] == "committed", answer
    status, answer = bodyless(shop, "POST", "/devices/sim/drawer", "curl-drawer")
    assert status == 200, answer
    checked(shop.change("/devices/sim/articles/7", {"name": "Соль", "price": 19.9}, method="PUT"),
            "/devices/{id}/articles/{code}", "put", 200)
    status, answer = bodyless(shop, "DELETE", "/devices/sim/articles/7", "curl-delete")
    assert status == 200 and answer["code"] == 7, answer
    # A bodyless receipt is bad input like an empty one, not a broken request.
    status, answer = bodyless(shop, "POST", "/devices/sim/receipts", "curl-receipt")
    assert status == 400 and answer["error"]["field"] == "body", answer
    # Each went to the journal once, under its key.
    states = {r["key"]: r["state"] for r in shop.get("/requests").json()["requests"]}
    assert {k: states.get(k) for k in ("curl-x", "curl-drawer", "curl-delete", "curl-receipt")} == {
        "curl-x": "committed", "curl-drawer": "committed", "curl-delete": "committed", "curl-receipt": None}


@pytest.mark.parametrize("path, status, field", [
    ("/errors/abc", 400, "code"),
    ("/errors/-", 400, "code"),
    ("/errors/--9", 400, "code"),
    ("/errors/1.5", 400, "code"),
    ("/errors/1234567890", 400, "code"),
    ("/errors/-9", 200, None),
    ("/errors/0", 200, None),
    ("/requests?state=lost", 400, "state"),
    ("/requests?state=", 400, "state"),
    ("/requests?state=committed", 200, None),
])
def test_bad_parameters_are_named(server_factory, path, status, field):
    server = server_factory()
    answer = server.get(path)
    template = "/errors/{code}" if path.startswith("/errors/") else "/requests"
    body = checked(answer, template, "get", status)
    if field:
        assert body["error"]["field"] == field, body
    elif template == "/errors/{code}":
        assert body["code"] == int(path.rsplit("/", 1)[1]) and body["text"]


def concrete(template):
    """A path of the template, with a value for each parameter."""
    values = {"id": "sim", "code": "5", "document": "1", "key": "k", "name": "GetDateTime",
              "file": "app.js"}
    return re.sub(r"{(\w+)}", lambda m: values[m.group(1)], template)


def test_a_known_path_with_another_method_is_405_with_its_methods(server_factory):
    """Every documented path, asked with each method it does not take,
    answers 405 and an Allow header that lists exactly its documented
    methods; an unknown path stays 404."""
    server = server_factory()
    tried = 0
    for template in OPENAPI["paths"]:
        path = concrete(template)
        # The methods of every documented path that this one is (a key may
        # hold slashes: /requests/k/settle is also GET /requests/{key}).
        documented = set()
        for other, item in OPENAPI["paths"].items():
            pattern = re.sub(r"{(\w+)}", lambda m: ".+" if m.group(1) == "key" else "[^/]+", other)
            if re.fullmatch(pattern, path):
                documented |= {m.upper() for m in item if m in ("get", "put", "post", "delete")}
        for method in {"GET", "PUT", "POST", "DELETE"} - documented:
            answer = server.request(method, path)
            assert answer.status_code == 405, (method, template, answer.status_code, answer.text)
            allowed = {m.strip() for m in answer.headers["Allow"].split(",")}
            assert allowed == documented, (method, template, allowed)
            assert answer.json()["error"]["field"] == "method"
            tried += 1
    assert tried > 50
    for method in ("GET", "POST"):
        answer = server.request(method, "/devices/sim/nothing")
        assert answer.status_code == 404 and "Allow" not in answer.headers


def cors_headers(answer):
    return {k: v for k, v in answer.headers.items() if k.lower().startswith("access-control-")}


def test_cors_for_the_allowed_origins_only(server_factory, tmp_path):
    config = tmp_path / "server.conf"
    config.write_text(json.dumps({"allow_origin": [ALSO_ALLOWED]}))
    # The command line's origins take the place of the file's.
    server = server_factory("--config", str(config), "--allow-origin", ALLOWED,
                            "--allow-origin", ALSO_ALLOWED, token="shop-secret")
    preflight = {"Access-Control-Request-Method": "POST",
                 "Access-Control-Request-Headers": "authorization, content-type, idempotency-key, x-deadline-ms"}
    for origin in (ALLOWED, ALSO_ALLOWED):
        # The browser asks without the token.
        answer = requests.options(server.url + "/devices/sim/receipts", timeout=WAIT,
                                  headers=dict(preflight, Origin=origin))
        assert answer.status_code == 204, answer.text
        headers = cors_headers(answer)
        assert headers["Access-Control-Allow-Origin"] == origin
        assert headers["Access-Control-Allow-Methods"] == "POST"
        allowed = {h.strip().lower() for h in headers["Access-Control-Allow-Headers"].split(",")}
        assert set(preflight["Access-Control-Request-Headers"].split(", ")) <= allowed
    for origin in ("http://pos.shop.local:8081", "http://evil.example", "null", ALLOWED + "/"):
        answer = requests.options(server.url + "/devices/sim/receipts", timeout=WAIT,
                                  headers=dict(preflight, Origin=origin))
        assert answer.status_code == 403 and cors_headers(answer) == {}, (origin, answer.headers)
    answer = requests.options(server.url + "/devices/sim/nothing", timeout=WAIT,
                              headers=dict(preflight, Origin=ALLOWED))
    assert answer.status_code == 404

    # The requests themselves: an allowed origin may read every answer, the
    # refusal of a missing token and the replayed header included; another
    # origin's answers carry no CORS header.
    sale = dict(SALE, payments=[{"mode": "cash", "amount": 500}])
    server.device("sim")
    checked(server.change("/devices/sim/shift/open"), "/devices/{id}/shift/open", "post", 200)
    for attempt in range(2):
        answer = server.change("/devices/sim/receipts", sale, key="cors-sale", headers={"Origin": ALLOWED})
        checked(answer, "/devices/{id}/receipts", "post", 200)
        headers = cors_headers(answer)
        assert headers["Access-Control-Allow-Origin"] == ALLOWED
        assert "Idempotent-Replayed" in headers["Access-Control-Expose-Headers"]
        assert (answer.headers.get("Idempotent-Replayed") == "true") == (attempt == 1)
    refused = requests.get(server.url + "/devices", headers={"Origin": ALLOWED}, timeout=WAIT)
    assert refused.status_code == 401 and cors_headers(refused)["Access-Control-Allow-Origin"] == ALLOWED
    other = server.get("/devices", headers={"Origin": "http://evil.example"})
    assert other.status_code == 200 and cors_headers(other) == {}


def test_no_cors_unless_configured(server_factory):
    server = server_factory()
    answer = requests.options(server.url + "/devices/sim/receipts", timeout=WAIT,
                              headers={"Origin": ALLOWED, "Access-Control-Request-Method": "POST"})
    assert answer.status_code == 403 and cors_headers(answer) == {}
    assert cors_headers(server.get("/health", headers={"Origin": ALLOWED})) == {}
    # OPTIONS from no browser tells the path's methods.
    plain = requests.options(server.url + "/devices/sim/clock", timeout=WAIT)
    assert plain.status_code == 204
    assert {m.strip() for m in plain.headers["Allow"].split(",")} == {"GET", "PUT", "OPTIONS"}


def run_server(programs, tmp_path, *args, env=None):
    """A verda-server that is expected not to start: its exit status and
    standard error."""
    done = subprocess.run([programs[0], "--listen", "127.0.0.1:0", "--journal", str(tmp_path / "j.db"), *args],
                          capture_output=True, text=True, timeout=WAIT, env=env)
    return done.returncode, done.stderr


@pytest.fixture(scope="module")
def certificate(tmp_path_factory):
    """A self-signed certificate for 127.0.0.1, its key, and another key."""
    folder = tmp_path_factory.mktemp("tls")
    for name in ("key", "other"):
        subprocess.run(["openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256",
                        "-out", str(folder / f"{name}.pem")], check=True, capture_output=True)
    subprocess.run(["openssl", "req", "-x509", "-new", "-key", str(folder / "key.pem"), "-days", "2",
                    "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                    "-out", str(folder / "cert.pem")], check=True, capture_output=True)
    return folder


def test_https_with_the_token_from_a_file(server_factory, certificate, tmp_path):
    token_file = tmp_path / "token"
    token_file.write_text("file-secret-7f3a\n")
    server = server_factory("--tls-cert", str(certificate / "cert.pem"), "--tls-key", str(certificate / "key.pem"),
                            "--token-file", str(token_file))
    assert server.url.startswith("https://127.0.0.1:")
    # The certificate is the one trusted; REQUESTS_CA_BUNDLE would replace it.
    server.http.trust_env = False
    server.http.verify = str(certificate / "cert.pem")
    # The token is nowhere in the process list.
    with open(f"/proc/{server.process.pid}/cmdline", "rb") as cmdline:
        assert b"file-secret-7f3a" not in cmdline.read()
    assert checked(server.get("/health"), "/health", "get", 200)["token_required"] is True
    assert server.get("/devices").status_code == 401
    server.http.headers["Authorization"] = "Bearer file-secret-7f3a"
    server.device("sim")
    checked(server.change("/devices/sim/shift/open"), "/devices/{id}/shift/open", "post", 200)
    sale = checked(server.change("/devices/sim/receipts", SALE, key="tls-sale"), "/devices/{id}/receipts", "post", 200)
    assert checked(server.get("/requests/tls-sale"), "/requests/{key}", "get", 200)["answer"] == sale
    # Plain HTTP on the port gets no answer of the API, and no certificate
    # that is not trusted passes.
    with pytest.raises(requests.exceptions.ConnectionError):
        requests.get(server.url.replace("https://", "http://") + "/health", timeout=WAIT)
    with pytest.raises(requests.exceptions.SSLError):
        requests.get(server.url + "/health", timeout=WAIT)


def test_the_token_from_the_environment(server_factory, monkeypatch):
    monkeypatch.setenv("VERDA_TOKEN", "env-secret-91c")
    server = server_factory()
    with open(f"/proc/{server.process.pid}/cmdline", "rb") as cmdline:
        assert b"env-secret-91c" not in cmdline.read()
    assert server.get("/devices").status_code == 401
    assert server.get("/devices", headers={"Authorization": "Bearer env-secret-91c"}).status_code == 200
    # The command line's token is taken over the environment's.
    other = server_factory("--token", "line-secret", folder="other")
    assert other.get("/devices", headers={"Authorization": "Bearer env-secret-91c"}).status_code == 401
    assert other.get("/devices", headers={"Authorization": "Bearer line-secret"}).status_code == 200


def test_bad_tls_and_token_options_stop_the_server(programs, certificate, tmp_path):
    cert, key, other = (str(certificate / n) for n in ("cert.pem", "key.pem", "other.pem"))
    garbage = tmp_path / "garbage.pem"
    garbage.write_text("-----BEGIN PRIVATE KEY-----\nnot a key\n-----END PRIVATE KEY-----\n")
    empty = tmp_path / "empty"
    empty.write_text("\n")
    cases = [
        (["--tls-cert", str(tmp_path / "missing.pem"), "--tls-key", key], "cannot read"),
        (["--tls-cert", cert, "--tls-key", str(tmp_path / "missing.pem")], "cannot read"),
        (["--tls-cert", cert, "--tls-key", str(garbage)], "not a PEM certificate"),
        (["--tls-cert", cert, "--tls-key", other], "not a PEM certificate"),
        (["--tls-cert", key, "--tls-key", key], "not a PEM certificate"),
        (["--tls-cert", cert], "go together"),
        (["--token-file", str(tmp_path / "missing")], "cannot read"),
        (["--token-file", str(empty)], "holds no token"),
        (["--token-file", str(garbage), "--token", "x"], "give one"),
        (["--allow-origin", "pos.shop.local"], "--allow-origin"),
        (["--allow-origin", "http://pos.shop.local/app"], "--allow-origin"),
    ]
    for args, message in cases:
        status, errors = run_server(programs, tmp_path, *args)
        assert status == 2 and message in errors, (args, status, errors)
    # Nothing was started: no journal was made.
    assert not (tmp_path / "j.db").exists()


def operation(server, name):
    return checked(server.change(f"/devices/sim/operations/{name}", {}),
                   "/devices/{id}/operations/{name}", "post", 200)["outputs"]


def test_settings_as_the_register_reports_them(shop):
    settings = checked(shop.get("/devices/sim/settings"), "/devices/{id}/settings", "get", 200)
    rates = operation(shop, "ReportOnTaxRates")
    assert [(g["group"], g["rate"]) for g in settings["tax_groups"]] == [
        (i + 1, round(rates["Tax" + letter], 2)) for i, letter in enumerate("ABCDEF")]
    assert settings["tax_rates"]["z_report"] == rates["NZreport"]
    assert settings["payment_modes"] == [{"name": "cash", "mode": 0}, {"name": "card", "mode": 1}]
    assert checked(shop.get("/devices/nothing/settings"), "/devices/{id}/settings", "get", 404)


def payment_totals(server):
    return [operation(server, f"DailyReportByTypesOfPayment{part}") for part in range(6)]


def test_payment_modes_named_by_the_configuration(server_factory, tmp_path):
    config = tmp_path / "server.conf"
    config.write_text(json.dumps({"devices": [
        {"id": "sim", "transport": "sim", "payment_modes": {"наличные": 0, "sbp": 2}}]}))
    server = server_factory("--config", str(config))
    server.device("sim")
    checked(server.change("/devices/sim/shift/open"), "/devices/{id}/shift/open", "post", 200)
    settings = checked(server.get("/devices/sim/settings"), "/devices/{id}/settings", "get", 200)
    assert sorted((m["name"], m["mode"]) for m in settings["payment_modes"]) == [("sbp", 2), ("наличные", 0)]

    # A named mode books what its number books.
    line = [{"name": "Чай", "price": 70.00, "quantity": 1}]
    deltas = []
    for mode in ("sbp", 2, 2.0):
        before = payment_totals(server)
        body = {"lines": line, "payments": [{"mode": mode, "amount": 70.00}]}
        checked(server.change("/devices/sim/receipts", body), "/devices/{id}/receipts", "post", 200)
        after = payment_totals(server)
        deltas.append([{k: round(a[k] - b[k], 2) for k in a} for a, b in zip(after, before)])
    assert deltas[0] == deltas[1] == deltas[2]
    assert any(v != 0 for part in deltas[0] for v in part.values())

    # A name this register does not have is refused, naming the payment and
    # the names it has; nothing reaches the journal.
    for mode in ("card", "SBP", "", 6, -1, 1.5, None, True):
        body = {"lines": line, "payments": [{"mode": "наличные", "amount": 10}, {"mode": mode, "amount": 60}]}
        answer = checked(server.change("/devices/sim/receipts", body, key=f"bad-{mode}"),
                         "/devices/{id}/receipts", "post", 400)
        assert answer["error"]["field"] == "payments[1].mode", (mode, answer)
        assert "sbp" in answer["error"]["text"] and "наличные" in answer["error"]["text"]
        assert server.get(f"/requests/bad-{mode}").status_code == 404

    # A correction receipt takes the same names for its payment mode.
    correction = {"type": "sale", "mode": "sbp", "amount": 5.00}
    checked(server.change("/devices/sim/corrections", correction), "/devices/{id}/corrections", "post", 200)
    answer = checked(server.change("/devices/sim/corrections", dict(correction, mode="card"), key="bad-corr"),
                     "/devices/{id}/corrections", "post", 400)
    assert answer["error"]["field"] == "mode" and "sbp" in answer["error"]["text"]


@pytest.mark.parametrize("modes, message", [
    ({}, "names at least one mode"),
    ({"qr": 9}, "not a payment mode"),
    ({"qr": "2"}, "whole number"),
    ({"q r": 2}, "a name of"),
])
def test_bad_payment_modes_in_the_configuration(programs, tmp_path, modes, message):
    config = tmp_path / "server.conf"
    config.write_text(json.dumps({"devices": [{"id": "sim", "transport": "sim", "payment_modes": modes}]}))
    status, errors = run_server(programs, tmp_path, "--config", str(config))
    assert status == 2 and "devices[0].payment_modes" in errors and message in errors, errors


def test_one_version_everywhere(server_factory):
    """The version that the server reports, the document it serves and the
    document in the repository are one, the project's."""
    server = server_factory()
    served = server.get("/openapi.json").json()
    assert served == OPENAPI
    assert checked(server.get("/health"), "/health", "get", 200)["version"] == OPENAPI["info"]["version"]
    version = subprocess.run([server.program, "--version"], capture_output=True, text=True, timeout=WAIT)
    assert version.stdout.split() == ["verda-server", OPENAPI["info"]["version"]]
