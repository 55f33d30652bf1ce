from dataclasses import dataclass
from typing import Iterable, Optional

__version__: str

@dataclass(frozen=True)
class VersionRecord:
    versions: Optional[tuple[str, ...]]
    first_version_of_graph: Optional[str]
    is_first_version: Optional[bool]
    error: Optional[dict[str, str]]

class Error(Exception):
    message: str
    code: Optional[str]
    status: Optional[int]
    server_message: Optional[str]
    cause: Optional[str]

class UsageError(Error): ...
class ExchangeError(Error): ...
class ReplayError(Error): ...

class Client:
    def __init__(self, server: Optional[str], security_context: Optional[str] = ..., *, cacert: Optional[str] = ...,
                 cookie_file: Optional[str] = ..., proxy: Optional[str] = ..., timeout: float = ...,
                 max_answer: Optional[int] = ..., batch: Optional[int] = ...,
                 profile: Optional[str] = ...) -> None: ...
    @staticmethod
    def replay(folder: str) -> "Client": ...
    def versions(self, ids: Iterable[str]) -> dict[str, VersionRecord]: ...
    def all_first_versions(self) -> tuple[str, ...]: ...
    def __enter__(self) -> "Client": ...
    def __exit__(self, *args: object) -> bool: ...
