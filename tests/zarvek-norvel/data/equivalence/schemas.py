"""Request and response models."""
from pydantic import BaseModel, ConfigDict


class UserIn(BaseModel):
    name: str


class UserRequest(BaseModel):
    model_config = ConfigDict(extra="forbid")
    name: str


def describe(user):
    print(user.name)
    return dict(name=user.name)
